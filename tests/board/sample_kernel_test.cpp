// The sample kernels booted directly: entered at their first byte with the boot arguments.
#include <gtest/gtest.h>

#include "tests/board/fixtures.hpp"

using namespace board_test;

namespace {

board::result boot_kernel(const std::string& name, std::vector<std::uint8_t> bytes) {
    board::options o;
    o.image = {name, make_elf(load_address, {{load_address, std::move(bytes)}})};
    o.args = {0x01234567u, 0x89ABCDEFu, 0u, 0xFFFFFFFFu};
    return board::run(o);
}

}  // namespace

class SampleKernel : public ::testing::TestWithParam<const char*> {};

TEST_P(SampleKernel, PrintsItsArgumentsAndAGoodChecksumThenHalts) {
    const auto bytes = read_bytes(target_path(std::string("samples/") + GetParam() + ".bin"));
    const auto r = boot_kernel(GetParam(), bytes);
    const std::string first = "Sample kernel: a0=01234567 a1=89abcdef a2=00000000 a3=ffffffff\n\r";
    EXPECT_EQ(r.console.substr(0, first.size()), first);
    EXPECT_NE(r.console.find("Checksum of " + std::to_string(bytes.size()) + " bytes: "),
              std::string::npos)
        << r.console;
    EXPECT_NE(r.console.find(", good\n\r"), std::string::npos) << r.console;
    EXPECT_TRUE(r.console.ends_with("Sample kernel halted.\n\r")) << r.console;
    EXPECT_EQ(r.end, board::end_kind::halted);
}

TEST_P(SampleKernel, NoticesAChangedLastWord) {
    auto bytes = read_bytes(target_path(std::string("samples/") + GetParam() + ".bin"));
    bytes[bytes.size() - 1] ^= 0x01;
    const auto r = boot_kernel(GetParam(), bytes);
    EXPECT_NE(r.console.find(", bad (expected "), std::string::npos) << r.console;
}

INSTANTIATE_TEST_SUITE_P(Kernels, SampleKernel,
                         ::testing::Values("sample-kernel", "sample-kernel-full"),
                         [](const auto& info) {
                             std::string n = info.param;
                             std::replace(n.begin(), n.end(), '-', '_');
                             return n;
                         });

TEST(SampleKernelFull, HoldsTheBodyWithinTheSizeLimit) {
    const auto size = std::filesystem::file_size(target_path("samples/sample-kernel-full.bin"));
    EXPECT_GT(size, std::filesystem::file_size(target_path("samples/body.bin")));
    EXPECT_LE(size, 24772608u);
}
