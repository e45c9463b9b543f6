// The JSON report of a run.
#pragma once

#include <string>

#include "board/board.hpp"

namespace board {

// Addresses and register values are "0x%08x" strings, counts are numbers; the console is a
// string whose bytes 0x80 to 0xFF appear as \u0080 to \u00ff. What the board did not check is null.
std::string to_json(const result& r);

}  // namespace board
