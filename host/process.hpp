// External programs, started with an argument vector (never through a shell) and waited for.
#pragma once

#include <string>
#include <vector>

namespace host {

struct process_result {
    int exit_status;  // the program's exit status, or 128 + signal number
    std::string out;  // what it wrote on stdout
    std::string err;  // what it wrote on stderr
};

// Runs argv[0] (looked up in PATH) with stdin from /dev/null. Throws tool_error when the
// program cannot be started.
process_result run_process(const std::vector<std::string>& argv);

// As run_process, and a non-zero exit is a tool_error that names the program, its exit status
// and shows its output.
process_result run_checked(const std::vector<std::string>& argv);

}  // namespace host
