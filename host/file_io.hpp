// Reading input files whole.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace host {

// Above every input of the tools: an endless one (a device) is not read to its end.
inline constexpr uint64_t input_size_limit = 512u << 20;

// The file's bytes; reads at most `limit` + 1 bytes, so that a caller can tell a file above the
// limit without reading all of it. `what` names the file's role in messages ("kernel").
std::vector<uint8_t> read_file(const std::filesystem::path& path, const std::string& what,
                               uint64_t limit = input_size_limit);

// Checks that the file can be opened for reading, with a message like read_file's.
void check_readable(const std::filesystem::path& path, const std::string& what);

// A file's bytes with the name that messages use for it.
struct file_image {
    std::string name;
    std::vector<uint8_t> bytes;
};
inline file_image read_file_image(const std::filesystem::path& path, const std::string& what) {
    return {path.string(), read_file(path, what)};
}

}  // namespace host
