// The command line of lumaret-board.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "host/atomic_output.hpp"

namespace board {

struct cli_request {
    bool help = false;
    options opts;
    std::optional<host::named_path> report;
};

extern const char* const cli_usage;

// Reads the files named on the command line too; throws host::tool_error for usage errors,
// unreadable files and a report that cannot be written or would replace one of them.
cli_request parse_command_line(const std::vector<std::string>& args);

// The summary printed on stderr after a run.
std::string summary(const result& r);

}  // namespace board
