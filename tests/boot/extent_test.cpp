// The cache maintenance over the kernel covers the header's size, from the first line to the
// line of the last byte, both included.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/boot/boot_support.hpp"
#include "tests/lzma/stream_writer.hpp"

namespace boot_test {
namespace {

constexpr uint32_t kernel_address = 0x80060000u;

struct extent_case {
    const char* name;
    uint32_t decoded;  // bytes before the end marker (or all of them without one)
    uint32_t header_size;
    bool end_marker;
    uint32_t lines;
};
void PrintTo(const extent_case& c, std::ostream* out) { *out << c.name; }

class Extent : public ::testing::TestWithParam<extent_case> {};

TEST_P(Extent, TreatsTheLinesOfTheHeaderSize) {
    using namespace stream_writer;
    const extent_case& c = GetParam();
    std::vector<packet> packets;
    for (uint32_t i = 0; i < c.decoded; ++i)
        packets.push_back(literal{static_cast<uint8_t>(i * 7)});
    if (c.end_marker) packets.push_back(end_marker{});
    const written_stream s =
        write_stream({.lc = 1, .lp = 2, .pb = 2, .unpacked_size = c.header_size}, packets);

    const board::result r = boot(image_from_stream(s.bytes));
    ASSERT_EQ(r.end, board::end_kind::kernel_entered) << board::to_string(r.end);
    EXPECT_EQ(r.console, good_console());
    EXPECT_TRUE(std::ranges::equal(r.memory(kernel_address, c.decoded), s.decoded));
    const auto runs = runs_after_last_sync(r);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, kernel_address);
    EXPECT_EQ(runs[0].lines, c.lines);
    EXPECT_EQ(runs[0].last, kernel_address + 32u * (c.lines - 1u));
}

INSTANTIATE_TEST_SUITE_P(Boot, Extent,
                         ::testing::Values(extent_case{"EndMarkerAt392Of492", 392, 492, true, 16},
                                           extent_case{"EndMarkerAt392Of392", 392, 392, true, 13},
                                           extent_case{"Size1", 1, 1, false, 1},
                                           extent_case{"Size32", 32, 32, false, 1},
                                           extent_case{"Size33", 33, 33, false, 2},
                                           extent_case{"Size1000", 1000, 1000, false, 32}));

// Zeros, which are quick to make and to boot, with a block of data that comes again from far back.
TEST(LargestKernel, IsDecodedAndMaintainedToItsLastByte) {
    std::vector<uint8_t> kernel(24'772'608);
    const std::vector<uint8_t> block = test_kernel(70'000, 1);
    for (const size_t at : {size_t{0}, size_t{5'000'000}, kernel.size() - block.size()})
        std::ranges::copy(block, &kernel[at]);

    const board::result r = boot(image_from_kernel(kernel));
    ASSERT_EQ(board::exit_code(r), 0) << r.console;
    const auto runs = runs_after_last_sync(r);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, kernel_address);
    EXPECT_EQ(runs[0].lines, kernel.size() / 32);
}

}  // namespace
}  // namespace boot_test
