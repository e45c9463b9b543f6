// The sample kernel in a boot image: the loader's lines, then the kernel's own, with the boot
// arguments the firmware passed and the kernel's verdict on its own bytes.
#include "tests/boot/boot_support.hpp"
#include "tests/image/image_test_support.hpp"

#include <gtest/gtest.h>

#include <cstdio>

namespace boot_test {
namespace {

TEST(SampleKernel, BootsThroughTheLoaderAndFindsItsBytesIntact) {
    const auto kernel =
        image_test::read_bytes(std::filesystem::path(LUMARET_TARGET_DIR) / "samples/sample-kernel.bin");
    board::options o = boot_options(image_from_kernel(kernel));
    o.args = {0x00000001u, 0x80001000u, 0xFFFFFFFFu, 0x00000000u};
    o.run_kernel = true;
    const board::result r = board::run(o);
    ASSERT_EQ(r.end, board::end_kind::kernel_halted) << board::to_string(r.end);
    EXPECT_TRUE(r.kernel_compare && r.kernel_compare->matches);
    ASSERT_EQ(r.console.substr(0, good_console().size()), good_console());
    const std::string kernel_lines = r.console.substr(good_console().size());
    EXPECT_NE(kernel_lines.find("a0=00000001 a1=80001000 a2=ffffffff a3=00000000"), std::string::npos)
        << kernel_lines;
    char verdict[64];
    std::snprintf(verdict, sizeof verdict, "Checksum of %zu bytes: ", kernel.size());
    EXPECT_NE(kernel_lines.find(verdict), std::string::npos) << kernel_lines;
    EXPECT_NE(kernel_lines.find(", good"), std::string::npos) << kernel_lines;
}

}  // namespace
}  // namespace boot_test
