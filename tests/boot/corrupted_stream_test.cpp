// Boot images whose coded data has random byte flips: each one either starts a kernel or stops
// with the data error, exactly as the host build of the decoder decides for the same stream,
// and none faults, runs away or writes outside the loader's regions.
#include <gtest/gtest.h>

#include <random>

#include "host/loader_header.hpp"
#include "lzma/lzma_decode.hpp"
#include "lzma/lzma_model.hpp"
#include "tests/boot/boot_support.hpp"

namespace boot_test {
namespace {

constexpr size_t header_bytes = 13;

struct host_outcome {
    decode_result result;
    std::vector<uint8_t> output;
};

host_outcome decode_on_host(std::span<const uint8_t> stream) {
    host::loader_header h = host::read_loader_header(stream).value();
    std::vector<uint32_t> table(lzma_model::table_cells(h.setup.lc + h.setup.lp));
    h.setup.table_address = table.data();
    host_outcome out{decode_result::data_error, std::vector<uint8_t>(h.unpacked_size)};
    out.result = lzma_decode(h.setup, h.coded_data.data(), stream.data() + stream.size(),
                             out.output.data(), h.unpacked_size);
    return out;
}

TEST(CorruptedStream, EveryFlippedImageStartsTheKernelOrStopsWithTheDataError) {
    const boot_image reference = image_from_kernel(test_kernel(3'000, 17));
    const uint32_t stream_start = reference.symbol("stream_start");
    const size_t stream_size = reference.symbol("image_end") - stream_start;

    int started = 0, refused = 0;
    for (uint32_t seed = 1; seed <= 200; ++seed) {
        std::mt19937 random(seed);
        boot_image image = reference;
        const int flips = 1 + static_cast<int>(random() % 3);
        for (int i = 0; i < flips; ++i) {
            const size_t at = header_bytes + random() % (stream_size - header_bytes);
            image.flip(stream_start + at, static_cast<uint8_t>(1u << (random() % 8)));
        }
        const host_outcome expected = decode_on_host(image.stream());
        image.kernel = expected.output;

        const board::result r = boot(image);
        SCOPED_TRACE("seed " + std::to_string(seed));
        EXPECT_TRUE(r.writes_outside.empty());
        if (expected.result == decode_result::success) {
            ++started;
            ASSERT_EQ(r.end, board::end_kind::kernel_entered) << board::to_string(r.end);
            EXPECT_EQ(r.console, good_console());
            EXPECT_TRUE(r.kernel_compare && r.kernel_compare->matches);
        } else {
            ++refused;
            ASSERT_EQ(r.end, board::end_kind::halted) << board::to_string(r.end);
            EXPECT_EQ(r.console, data_error_console());
            EXPECT_TRUE(runs_after_last_sync(r).empty());
        }
    }
    EXPECT_GT(started, 0) << "no flip got past the decoder";
    EXPECT_GT(refused, 0) << "no flip was caught";
}

}  // namespace
}  // namespace boot_test
