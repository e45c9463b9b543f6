// Boot images made by lumaret-mkimage for the tests, with image sizes of a chosen kind.
#pragma once

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "tests/image/elf_reader.hpp"
#include "tests/image/image_test_support.hpp"

namespace image_test {

// The kinds of image size whose static data placement differs.
enum class size_kind {
    multiple_of_32,  // the static data starts at the image end
    one_above_32,    // a 31-byte gap behind the image
    odd,             // odd, a gap of 21 bytes
};
std::string to_string(size_kind k);
inline void PrintTo(size_kind k, std::ostream* os) { *os << to_string(k); }
bool matches(size_kind k, uint32_t image_size);

struct built_image {
    std::vector<uint8_t> kernel;
    std::filesystem::path boot_path;
    std::filesystem::path loader_elf_path;
    elf_file boot;
    elf_file loader;
    run_result run;
    uint32_t image_size() const { return boot.programs.at(0).filesz; }
};

// Builds from a kernel of `size` bytes made by test_kernel(size, seed).
built_image build_image(scratch& dir, const std::filesystem::path& loader, size_t size,
                        uint32_t seed, const std::string& name);

// Searches kernel sizes from about `start` until the image size is of the kind asked for.
built_image build_image_of_kind(scratch& dir, const std::filesystem::path& loader, size_kind kind,
                                uint32_t seed, size_t start = 3000);

}  // namespace image_test
