// Reading input files whole, and output files that appear complete or not at all.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace mkimage {

// The file's bytes; reads at most `limit` + 1 bytes, so that a caller can tell a file above the
// limit without reading all of it. `what` names the file's role in messages ("kernel").
std::vector<uint8_t> read_file(const std::filesystem::path& path, const std::string& what,
                               uint64_t limit);

// Checks that the file can be opened for reading, with a message like read_file's.
void check_readable(const std::filesystem::path& path, const std::string& what);

// An output file written under a temporary name beside it and renamed into place by commit();
// destroyed without commit(), it removes the temporary file and leaves no output behind.
class atomic_output {
public:
    atomic_output(std::filesystem::path path, std::string what);
    ~atomic_output();
    atomic_output(const atomic_output&) = delete;
    atomic_output& operator=(const atomic_output&) = delete;

    void write(std::span<const uint8_t> bytes);
    void commit();
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    std::filesystem::path temporary_;
    std::string what_;
    int fd_ = -1;
};

}  // namespace mkimage
