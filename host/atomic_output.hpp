// Output files that appear complete or not at all, and never in place of something else.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/deferred_signals.hpp"
#include "host/tool_error.hpp"

namespace host {

// A file of a command line, with its role for messages ("kernel", "output").
struct named_path {
    std::string what;
    std::filesystem::path path;
};

// Written under a temporary name and renamed into place by commit(); destroyed without
// commit(), it leaves nothing behind. A symbolic link stays: the file it names is written.
// Anything but a regular file is refused. Throws tool_error.
class atomic_output {
public:
    explicit atomic_output(named_path file);
    ~atomic_output();
    atomic_output(const atomic_output&) = delete;
    atomic_output& operator=(const atomic_output&) = delete;

    void write(std::span<const uint8_t> bytes);
    void commit();

private:
    tool_error failure(const std::string& action) const;

    deferred_signals signals_;
    named_path file_;
    std::filesystem::path destination_;
    std::filesystem::path temporary_;
    int fd_ = -1;
};

// One file through an atomic_output.
void write_file(const named_path& file, std::span<const uint8_t> bytes);

// To be called before the slow work: refuses an output that cannot be created, or that is one of
// the `others` under any name.
void check_output(const named_path& output, const std::vector<named_path>& others);

}  // namespace host
