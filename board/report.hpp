// The JSON report of a run, and writing it to a file without leaving half-written output.
#pragma once

#include <filesystem>
#include <string>

#include "board/board.hpp"

namespace board {

// Addresses and register values are "0x%08x" strings, counts are numbers; the console is a
// string whose bytes 0x80 to 0xFF appear as \u0080 to \u00ff.
std::string to_json(const result& r);

// Writes `text` to a temporary file beside `path`, then renames it; throws std::runtime_error.
void write_text_file(const std::filesystem::path& path, const std::string& text);

}  // namespace board
