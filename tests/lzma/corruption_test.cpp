// Cut and corrupted streams: nothing is read outside the coded data or written outside the
// output region (guard pages on both sides, canaries in the slack), and every run ends.
#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "tests/lzma/liblzma_reference.hpp"
#include "tests/lzma/loader_run.hpp"
#include "tests/lzma/stream_writer.hpp"
#include "tests/lzma/test_corpus.hpp"

namespace {

using bytes = std::vector<uint8_t>;
using placement = guarded_buffer::placement;

constexpr loader_run_options placements[] = {
    {.input_placement = placement::against_end, .output_placement = placement::against_end},
    {.input_placement = placement::against_start, .output_placement = placement::against_start},
};

struct small_stream {
    const char* name;
    bytes (*make)();
};

std::ostream& operator<<(std::ostream& os, const small_stream& c) { return os << c.name; }

bytes liblzma_text() {
    return liblzma_reference::encode(test_corpus::text(700), {.lc = 3, .lp = 0, .pb = 2});
}
bytes liblzma_code_with_marker() {
    const bytes& libs = test_corpus::sysroot_libraries();
    const bytes data(libs.begin() + 4096, libs.begin() + 4096 + 900);
    return liblzma_reference::encode(data, {.lc = 1, .lp = 2, .pb = 2, .end_marker = true});
}
bytes writer_all_packets() {
    using namespace stream_writer;
    std::vector<packet> p{literal{'a'}, literal{'b'}, match{1, 30},   literal{'c'},
                          rep{1, 4},    short_rep{},  match{5, 200},  rep{2, 9},
                          rep{3, 5},    literal{'d'}, match{100, 12}, end_marker{}};
    return write_stream({.lc = 8, .lp = 4, .pb = 4, .unpacked_size = 600}, p).bytes;
}

class EveryCut : public ::testing::TestWithParam<small_stream> {};

// The decoder behaves on a cut stream as on the whole one until it needs a byte past the
// cut: so the cuts below some length fail and those at or above it give the whole output.
TEST_P(EveryCut, FailsBelowTheBytesNeededAndMatchesTheWholeStreamAbove) {
    const bytes stream = GetParam().make();
    const loader_run whole = run_through_loader(stream);
    ASSERT_EQ(whole.result, decode_result::success);
    const bytes expected = whole.whole_output();
    for (const loader_run_options& where : placements) {
        size_t first_success = stream.size() + 1;
        for (size_t length = 0; length <= stream.size(); ++length) {
            const bytes cut(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(length));
            const loader_run run = run_through_loader(cut, where);
            ASSERT_TRUE(run.buffers_intact()) << length;
            if (length < 13) {
                EXPECT_FALSE(run.header_accepted) << length;
                continue;
            }
            ASSERT_TRUE(run.header_accepted);
            if (run.result == decode_result::success) {
                first_success = std::min(first_success, length);
                EXPECT_TRUE(run.whole_output() == expected) << length;
            } else {
                EXPECT_LT(length, first_success) << "a longer cut failed after a shorter passed";
            }
        }
        EXPECT_LE(first_success, stream.size());
        EXPECT_GE(first_success, 18u);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, EveryCut,
                         ::testing::Values(small_stream{"liblzma_text", liblzma_text},
                                           small_stream{"liblzma_code_marker",
                                                        liblzma_code_with_marker},
                                           small_stream{"writer_all_packets", writer_all_packets}),
                         [](const auto& info) { return std::string(info.param.name); });

// The encoder writes exactly the bytes that decoding needs. About one stream in eight ends with
// the range below 2^24: no bit takes its last byte, and only the final test misses it.
TEST(LastByteCut, IsTheDataErrorAtTheSizeAndAfterTheEndMarker) {
    using namespace stream_writer;
    for (const bool marker : {false, true}) {
        int missed_by_the_final_test = 0;
        for (size_t size = 1; size <= 64; ++size) {
            SCOPED_TRACE(std::to_string(size) + (marker ? " bytes and a marker" : " bytes"));
            const bytes data = test_corpus::random_bytes(size, size);
            std::vector<packet> packets = literals(data);
            if (marker) packets.push_back(end_marker{});
            bytes stream = write_stream({.unpacked_size = size + marker}, packets).bytes;
            const loader_run whole = run_through_loader(stream);
            ASSERT_EQ(whole.result, decode_result::success);

            stream.pop_back();
            const loader_run cut = run_through_loader(stream);
            EXPECT_EQ(cut.result, decode_result::data_error);
            // Either ending's last bit adapts a cell: the same model means every bit was decoded.
            missed_by_the_final_test += cut.table == whole.table;
        }
        EXPECT_GT(missed_by_the_final_test, 0);
    }
}

struct flip_case {
    const char* name;
    uint32_t lc, lp, pb;
    bool end_marker;
    uint32_t seed;
};

std::ostream& operator<<(std::ostream& os, const flip_case& c) { return os << c.name; }

class RandomFlips : public ::testing::TestWithParam<flip_case> {};

TEST_P(RandomFlips, EndWithinBounds) {
    const flip_case c = GetParam();
    const bytes data = test_corpus::mix(256 * 1024, c.seed);
    const bytes stream = liblzma_reference::encode(
        data, {.lc = c.lc, .lp = c.lp, .pb = c.pb, .preset = 6, .end_marker = c.end_marker});
    std::mt19937 rng(c.seed);
    int errors = 0;
    for (int round = 0; round < 150; ++round) {
        bytes corrupt = stream;
        const int flips = 1 + static_cast<int>(rng() % 8);
        for (int i = 0; i < flips; ++i) {
            // Flips in the coded data only: the header keeps its size and properties.
            const size_t at = 13 + rng() % (corrupt.size() - 13);
            corrupt[at] ^= static_cast<uint8_t>(1u << (rng() % 8));
        }
        if (rng() % 4 == 0) {
            corrupt.resize(13 + rng() % (corrupt.size() - 13));
        }
        const loader_run run = run_through_loader(corrupt, placements[round % 2]);
        ASSERT_TRUE(run.header_accepted);
        ASSERT_TRUE(run.buffers_intact()) << "round " << round;
        errors += run.result == decode_result::data_error;
    }
    EXPECT_GT(errors, 0) << "corruption that is never detected suggests missing tests";
}

INSTANTIATE_TEST_SUITE_P(Streams, RandomFlips,
                         ::testing::Values(flip_case{"lc3lp0pb2", 3, 0, 2, false, 1},
                                           flip_case{"lc1lp2pb2", 1, 2, 2, false, 2},
                                           flip_case{"lc0lp4pb0_marker", 0, 4, 0, true, 3},
                                           flip_case{"lc4lp0pb4_marker", 4, 0, 4, true, 4}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RandomHeaders, AnyPropertiesAndSizeOverWriterData) {
    // Coded data under a header that does not match it: lc/lp/pb and sizes all over.
    std::mt19937 rng(99);
    const bytes coded = [] {
        const bytes s = liblzma_reference::encode(test_corpus::mix(20000, 5), {});
        return bytes(s.begin() + 13, s.end());
    }();
    for (int round = 0; round < 300; ++round) {
        bytes stream{static_cast<uint8_t>(rng() % 225)};
        const uint32_t dictionary = rng();
        const uint32_t size = rng() % 70000;
        for (int i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>(dictionary >> (8 * i)));
        for (int i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>(size >> (8 * i)));
        for (int i = 0; i < 4; ++i) stream.push_back(static_cast<uint8_t>(rng()));
        stream.insert(stream.end(), coded.begin(), coded.begin() + rng() % coded.size());
        const loader_run run = run_through_loader(stream, placements[round % 2]);
        ASSERT_TRUE(run.header_accepted);
        ASSERT_TRUE(run.buffers_intact()) << "round " << round;
    }
}

}  // namespace
