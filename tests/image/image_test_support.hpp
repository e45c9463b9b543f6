// What the image tests share: the built lumaret-mkimage and loader objects, a scratch
// directory per test, file helpers, test kernels and the runs of external programs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/process.hpp"
#include "host/temp_dir.hpp"

namespace image_test {

// The loader objects the tests link: NAME.o assembled from tests/image/NAME.S, the fixture that
// stands in for a good loader, and the real loader.
std::filesystem::path fixture(const std::string& object);
std::filesystem::path fixture_loader();
std::filesystem::path real_loader();

std::string cross_prefix();

std::vector<uint8_t> read_bytes(const std::filesystem::path& path);
void write_bytes(const std::filesystem::path& path, std::span<const uint8_t> bytes);
// A file of `size` zero bytes, without writing them (sparse).
void make_sized_file(const std::filesystem::path& path, uint64_t size);

// A kernel-like test input: a repetitive head (matches and repeats for the encoder) and a
// pseudo-random tail, so that the stream grows with the size almost byte for byte.
std::vector<uint8_t> test_kernel(size_t size, uint32_t seed);

using run_result = host::process_result;

// A directory of the test's own, removed at its end. mkimage runs from run_mkimage get a
// TMPDIR inside it, and every run is checked to leave that TMPDIR empty.
class scratch {
public:
    scratch();

    std::filesystem::path operator/(const std::string& name) const { return root_ / name; }
    const std::filesystem::path& root() const { return root_.path(); }

    run_result run_mkimage(const std::vector<std::string>& args);
    // Everything in the root directory but the TMPDIR, by file name.
    std::vector<std::string> entries() const;

private:
    host::temp_dir root_;
};

// readelf -a -W of the file, by the cross readelf or the host's.
run_result readelf_all(const std::filesystem::path& elf);

}  // namespace image_test
