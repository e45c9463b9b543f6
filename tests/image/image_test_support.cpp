#include "tests/image/image_test_support.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <random>
#include <stdexcept>

#include "host/tool_error.hpp"
#include "tests/image/elf_reader.hpp"

namespace image_test {

namespace fs = std::filesystem;

fs::path fixture(const std::string& object) {
    return (fs::path(LUMARET_TARGET_DIR) / "tests/image" / object).replace_extension(".S.o");
}
fs::path fixture_loader() { return fixture("fixture_loader.o"); }
fs::path real_loader() { return fs::path(LUMARET_TARGET_DIR) / "loader.o"; }

std::string cross_prefix() {
    const char* env = std::getenv("CROSS_COMPILE");
    return env && *env ? env : LUMARET_CROSS_COMPILE;
}

std::vector<uint8_t> read_bytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path.string());
    return {std::istreambuf_iterator<char>(in), {}};
}

void write_bytes(const fs::path& path, std::span<const uint8_t> bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path.string());
}

void make_sized_file(const fs::path& path, uint64_t size) {
    write_bytes(path, {});
    fs::resize_file(path, size);
}

std::vector<uint8_t> test_kernel(size_t size, uint32_t seed) {
    std::vector<uint8_t> k(size);
    constexpr std::string_view head = "li a0, 0x80060000; jr ra; nop; ";
    std::mt19937 random(seed);
    for (size_t i = 0; i < size; ++i)
        k[i] = i < 1024 ? static_cast<uint8_t>(head[i % head.size()] + (i / 256))
                        : static_cast<uint8_t>(random());
    return k;
}

scratch::scratch() { fs::create_directory(root_ / ".tmp"); }

run_result scratch::run_mkimage(const std::vector<std::string>& args) {
    std::vector<std::string> argv{LUMARET_MKIMAGE};
    argv.insert(argv.end(), args.begin(), args.end());
    // The builder's private temporary directory goes here, so that its removal can be seen.
    ::setenv("TMPDIR", (root_ / ".tmp").c_str(), 1);
    run_result r = host::run_process(argv);
    ::unsetenv("TMPDIR");
    EXPECT_TRUE(fs::is_empty(root_ / ".tmp")) << "lumaret-mkimage left temporary files behind";
    return r;
}

std::vector<std::string> scratch::entries() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(root()))
        if (e.path().filename() != ".tmp") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

run_result readelf_all(const fs::path& elf) {
    try {
        return host::run_process({cross_prefix() + "readelf", "-a", "-W", elf.string()});
    } catch (const host::tool_error&) {
        return host::run_process({"/usr/bin/readelf", "-a", "-W", elf.string()});
    }
}

}  // namespace image_test
