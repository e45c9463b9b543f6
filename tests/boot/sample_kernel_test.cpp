// The sample kernel in a boot image: the loader's lines, then the kernel's own, with the boot
// arguments the firmware passed and the kernel's verdict on its own bytes; and how the
// board ends the runs of other kernels.
#include <gtest/gtest.h>

#include <cstdio>

#include "host/byte_order.hpp"
#include "tests/boot/boot_support.hpp"
#include "tests/image/image_test_support.hpp"

namespace boot_test {
namespace {

TEST(SampleKernel, BootsThroughTheLoaderAndFindsItsBytesIntact) {
    const auto kernel = image_test::read_bytes(std::filesystem::path(LUMARET_TARGET_DIR) /
                                               "samples/sample-kernel-full.bin");
    board::options o = boot_options(image_from_kernel(kernel));
    o.args = {0x00000001u, 0x80001000u, 0xFFFFFFFFu, 0x00000000u};
    o.run_kernel = true;
    const board::result r = board::run(o);
    ASSERT_EQ(r.end, board::end_kind::kernel_halted) << board::to_string(r.end);
    EXPECT_EQ(board::exit_code(r), 0);
    EXPECT_EQ(runs_after_last_sync(r).at(0).lines, (kernel.size() + 31) / 32);
    ASSERT_EQ(r.console.substr(0, good_console().size()), good_console());
    const std::string kernel_lines = r.console.substr(good_console().size());
    EXPECT_NE(kernel_lines.find("a0=00000001 a1=80001000 a2=ffffffff a3=00000000"),
              std::string::npos)
        << kernel_lines;
    char verdict[64];
    std::snprintf(verdict, sizeof verdict, "Checksum of %zu bytes: ", kernel.size());
    EXPECT_NE(kernel_lines.find(verdict), std::string::npos) << kernel_lines;
    EXPECT_NE(kernel_lines.find(", good"), std::string::npos) << kernel_lines;
}

TEST(RunningKernel, HaltsInAWaitAndFaultsInADelaySlot) {
    using board::end_kind;
    const struct {
        const char* what;
        std::vector<uint32_t> code;
        end_kind end;
        uint32_t pc;
    } cases[] = {
        {"wait", {0x42000020}, end_kind::kernel_halted, 0x80060000},
        {"b 1f; sw $0, 0($0); nop; 1: b 1b; nop",
         {0x10000002, 0xAC000000, 0, 0x1000FFFF, 0},
         end_kind::fault,
         0x80060004},
        {"b 1f; sw $0, 0($0); 1: nop; b 1b; nop",
         {0x10000001, 0xAC000000, 0, 0x1000FFFE, 0},
         end_kind::fault,
         0x80060004},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> kernel(4 * c.code.size());
        for (size_t i = 0; i < c.code.size(); ++i) host::store_be32(kernel, 4 * i, c.code[i]);
        board::options o = boot_options(image_from_kernel(kernel));
        o.run_kernel = true;
        const board::result r = board::run(o);
        EXPECT_EQ(r.end, c.end) << c.what;
        EXPECT_EQ(r.final_state.pc, c.pc) << c.what;
        EXPECT_EQ(r.final_state.config, r.kernel_entry.value().config) << c.what;
    }
}

}  // namespace
}  // namespace boot_test
