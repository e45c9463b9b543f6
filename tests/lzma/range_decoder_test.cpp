// The range decoder on its own: start, normalisation, adaptive and direct bits, trees and
// the final test, each at the edges where a fault would show.
#include "lzma/range_decoder.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <vector>

#include "tests/lzma/guarded_buffer.hpp"
#include "tests/lzma/stream_writer.hpp"

namespace {

// A decoder set by hand over a guarded input whose last byte lies against the guard page.
struct bench_decoder {
    // Sets the state directly instead of calling rc_init, so a test can start from any range and
    // code. The decoder points into the input member, which must outlive its use.
    explicit bench_decoder(std::vector<uint8_t> bytes, uint32_t range, uint32_t code)
        : input(bytes) {
        rc.range = range;
        rc.code = code;
        rc.input_position = input.begin();
        rc.input_end = input.end();
    }
    guarded_buffer input;
    range_decoder rc{};
};

TEST(RcInit, FewerThanFiveBytesIsTheDataError) {
    // Each length from 0 to 4 ends right at the guard page, so reading one byte too many would
    // fault.
    for (size_t n = 0; n < 5; ++n) {
        guarded_buffer input(std::vector<uint8_t>(n, 0x11));
        range_decoder rc{};
        EXPECT_FALSE(rc_init(rc, input.begin(), input.end())) << n;
        EXPECT_EQ(rc.input_position, input.end()) << "the bytes present are taken, no more";
    }
}

TEST(RcInit, FiveBytesSetCodeFromBytesTwoToFive) {
    guarded_buffer input(std::vector<uint8_t>{0x77, 0x12, 0x34, 0x56, 0x78});
    range_decoder rc{};
    ASSERT_TRUE(rc_init(rc, input.begin(), input.end()));
    EXPECT_EQ(rc.code, 0x12345678u);
    EXPECT_EQ(rc.range, 0xFFFFFFFFu);
    EXPECT_EQ(rc.input_position, input.end());
}

// A range encoder's output keeps code below range, so this start does not come from one; rc_init
// still takes it without complaint.
TEST(RcInit, CodeEqualToRangeIsAccepted) {
    guarded_buffer input(std::vector<uint8_t>{0x00, 0xFF, 0xFF, 0xFF, 0xFF});
    range_decoder rc{};
    ASSERT_TRUE(rc_init(rc, input.begin(), input.end()));
    EXPECT_EQ(rc.code, 0xFFFFFFFFu);
    EXPECT_EQ(rc.code, rc.range);
}

TEST(RcInit, TheFirstByteIsNeverLookedAt) {
    // Range encoders write 0 here, yet any value must give the same code from the four bytes that
    // follow.
    for (const uint8_t first : {0x00, 0x01, 0x80, 0xFF}) {
        guarded_buffer input(std::vector<uint8_t>{first, 0xAB, 0xCD, 0xEF, 0x01});
        range_decoder rc{};
        ASSERT_TRUE(rc_init(rc, input.begin(), input.end()));
        EXPECT_EQ(rc.code, 0xABCDEF01u);
    }
}

struct normalize_case {
    uint32_t range;
    bool takes_byte;
    uint32_t range_after;
};

std::ostream& operator<<(std::ostream& os, const normalize_case& c) {
    return os << "range " << std::hex << c.range;
}

class RcNormalize : public ::testing::TestWithParam<normalize_case> {};

TEST_P(RcNormalize, ThresholdIsTwoToThe24) {
    const normalize_case c = GetParam();
    // When a byte is taken, code shifts left by 8 and the byte fills the gap: 0x00123456 and 0x9A
    // give 0x1234569A. The second byte is there so that taking two would show in the position.
    bench_decoder d({0x9A, 0x00}, c.range, 0x00123456);
    const uint8_t* const before = d.rc.input_position;
    ASSERT_TRUE(rc_normalize(d.rc));
    EXPECT_EQ(d.rc.input_position - before, c.takes_byte ? 1 : 0);
    EXPECT_EQ(d.rc.range, c.range_after);
    EXPECT_EQ(d.rc.code, c.takes_byte ? 0x1234569Au : 0x00123456u);
}

// The first two cases lie on either side of 0x01000000. The third shows that one call takes one
// byte at most: 0x8000 becomes 0x800000, which is still below the threshold.
INSTANTIATE_TEST_SUITE_P(Edges, RcNormalize,
                         ::testing::Values(normalize_case{0x01000000, false, 0x01000000},
                                           normalize_case{0x00FFFFFF, true, 0xFFFFFF00},
                                           normalize_case{0x00008000, true, 0x00800000},
                                           normalize_case{0xFFFFFFFF, false, 0xFFFFFFFF}));

TEST(RcNormalize, NeedingAByteWhenNoneIsLeftIsTheDataError) {
    bench_decoder d({0x01}, 0x00FFFFFF, 0);
    d.rc.input_position = d.rc.input_end;
    EXPECT_FALSE(rc_normalize(d.rc));
    EXPECT_EQ(d.rc.input_position, d.rc.input_end);
    // The failure must come before the shift, so range keeps its old value.
    EXPECT_EQ(d.rc.range, 0x00FFFFFFu);
}

TEST(RcNormalize, APositionPastTheEndCountsAsUsedUp) {
    bench_decoder d({0x01, 0x02}, 0x00FFFFFF, 0);
    // Both pointers stay within the two real bytes, so no guard page helps here: a check for
    // equality alone would read on and report success.
    d.rc.input_end = d.rc.input_position;  // the position now lies past the end
    d.rc.input_position += 1;
    EXPECT_FALSE(rc_normalize(d.rc));
}

struct bit_case {
    uint32_t cell_before;
    uint32_t code;
    bool bit;
    uint32_t cell_after;
};

std::ostream& operator<<(std::ostream& os, const bit_case& c) {
    return os << "cell " << c.cell_before << " code " << std::hex << c.code;
}

class RcBit : public ::testing::TestWithParam<bit_case> {};

TEST_P(RcBit, AdaptsTheCell) {
    const bit_case c = GetParam();
    bench_decoder d({0}, 0xFFFFFFFF, c.code);
    uint32_t cell = c.cell_before;
    // Starts as the opposite of the expected bit, so a call that fails to store its result is
    // noticed.
    bool bit = !c.bit;
    ASSERT_TRUE(rc_bit(d.rc, cell, bit));
    EXPECT_EQ(bit, c.bit);
    EXPECT_EQ(cell, c.cell_after);
    // The range is split at (range >> 11) * cell. For cell 1024 that is 0x1FFFFF * 1024 =
    // 0x7FFFFC00; a code below it is a 0 and keeps the lower part, any other is a 1 and has the
    // bound subtracted.
    const uint32_t bound = (0xFFFFFFFFu >> 11) * c.cell_before;
    EXPECT_EQ(d.rc.range, c.bit == 0 ? bound : 0xFFFFFFFFu - bound);
    EXPECT_EQ(d.rc.code, c.bit == 0 ? c.code : c.code - bound);
}

TEST(RcBit, EveryReachableCellValueAdaptsByAThirtySecond) {
    // The loop runs over the values a cell can take when it starts at 1024. A 0 moves it up by a
    // thirty-second of its distance to 2048, a 1 down by a thirty-second of itself: 1024 becomes
    // 1056 or 992.
    for (uint32_t p = 31; p <= 2017; ++p) {
        ASSERT_EQ(range_coding::adapted(p, false), p + (2048 - p) / 32) << p;
        ASSERT_EQ(range_coding::adapted(p, true), p - p / 32) << p;
    }
}

// At 2017 the distance to 2048 is 31 and at 31 the value itself is 31; both divide by 32 to 0, so
// the cell stays put. The last two codes sit exactly on the bound and one below it.
INSTANTIATE_TEST_SUITE_P(Cells, RcBit,
                         ::testing::Values(bit_case{1024, 0, 0, 1056},
                                           bit_case{1024, 0xFFFFFFF0, 1, 992},
                                           bit_case{2017, 0, 0, 2017},             // saturates
                                           bit_case{31, 0xFFFFFFF0, 1, 31},        // saturates
                                           bit_case{1024, 0x7FFFFC00, 1, 992},     // code == bound
                                           bit_case{1024, 0x7FFFFBFF, 0, 1056}));  // just below

TEST(RcBit, CellsStayWithin31And2017) {
    uint32_t low = 1024;
    uint32_t high = 1024;
    for (int i = 0; i < 1000; ++i) {
        // Fresh decoders on each round keep range and code constant, so only the cell carries
        // over. Code 0 lies below every bound and gives a 0; code 0xFFFFFFFF lies above every
        // bound and gives a 1.
        bench_decoder zero({0}, 0xFFFFFFFF, 0);
        bench_decoder one({0}, 0xFFFFFFFF, 0xFFFFFFFF);
        bool bit;
        ASSERT_TRUE(rc_bit(zero.rc, high, bit));
        ASSERT_TRUE(rc_bit(one.rc, low, bit));
    }
    EXPECT_EQ(high, 2017u);
    EXPECT_EQ(low, 31u);
}

TEST(RcBit, AFailedBitLeavesItsCell) {
    // This range needs a byte before the bit can be decoded, and the next line takes the input
    // away, so the call fails before it reaches the cell.
    bench_decoder d({0}, 0x00FFFFFF, 0);
    d.rc.input_position = d.rc.input_end;
    uint32_t cell = 1024;
    bool bit;
    EXPECT_FALSE(rc_bit(d.rc, cell, bit));
    EXPECT_EQ(cell, 1024u);
}

TEST(RcDirectBits, CodeEqualToTheHalvedRangeGivesOne) {
    // Halving 0x80000000 gives 0x40000000, equal to the code. Equality counts as a 1, and
    // subtracting leaves code 0.
    bench_decoder d({0}, 0x80000000, 0x40000000);
    uint32_t value = 0;
    ASSERT_TRUE(rc_direct_bits(d.rc, 1, value));
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(d.rc.code, 0u);
    EXPECT_EQ(d.rc.range, 0x40000000u);
}

TEST(RcDirectBits, NormalisesBeforeHalving) {
    // range 0x01000001 halves to 0x00800000 with no byte; the next bit takes one first.
    bench_decoder d({0x5A, 0}, 0x01000001, 0);
    // A nonzero start shows that the call builds its value from nothing rather than adding to what
    // was there.
    uint32_t value = 9;
    ASSERT_TRUE(rc_direct_bits(d.rc, 2, value));
    EXPECT_EQ(value, 0u);
    EXPECT_EQ(d.rc.input_position, d.rc.input_end - 1);
    // The taken byte raises 0x00800000 to 0x80000000, and the second halving leaves 0x40000000.
    EXPECT_EQ(d.rc.range, 0x40000000u);
    EXPECT_EQ(d.rc.code, 0x5Au);
}

// Decoders over what the test's range encoder writes.
struct encoded {
    std::vector<uint8_t> bytes;
    guarded_buffer input;
    range_decoder rc{};
    // Members are initialised in the order of their declaration: bytes takes over b first, then
    // input copies from bytes, as b is empty by then. EXPECT is used because ASSERT contains a
    // return statement that a constructor cannot have.
    explicit encoded(std::vector<uint8_t> b) : bytes(std::move(b)), input(bytes) {
        EXPECT_TRUE(rc_init(rc, input.begin(), input.end()));
    }
};

TEST(RcTrees, BitOrderOfForwardAndReverseTrees) {
    // Bits 1, 0, 0, 0 along the path 1, 3, 6, 12 of a 4-bit tree.
    stream_writer::range_encoder enc;
    std::vector<uint32_t> enc_cells(16, 1024);
    // Value 8 is 1000 in binary and is sent from the top bit down; each step goes from node m to 2
    // * m plus the bit.
    enc.encode_bit_tree(enc_cells.data(), 4, 8);
    encoded e(enc.finish());

    std::vector<uint32_t> forward(16, 1024);
    std::vector<uint32_t> reverse(16, 1024);
    // Copies the decoder's state before the first walk, so both walks read the same coded bits
    // from the same input.
    range_decoder copy = e.rc;
    uint32_t value = 0;
    ASSERT_TRUE(rc_bit_tree(e.rc, forward.data(), 4, value));
    EXPECT_EQ(value, 8u);
    ASSERT_TRUE(rc_reverse_bit_tree(copy, reverse.data(), 4, value));
    // The reverse tree puts the first bit lowest, so 1, 0, 0, 0 reads as 1 instead of 8.
    EXPECT_EQ(value, 1u);
    EXPECT_EQ(forward, reverse) << "both walks visit the same cells";
    for (uint32_t m : {1u, 3u, 6u, 12u}) {
        EXPECT_NE(forward[m], 1024u) << m;
    }
}

TEST(RcTrees, RoundTripOfRandomValuesKeepsTheBaseCell) {
    std::mt19937 rng(11);
    constexpr uint32_t sentinel = 0xDEADBEEF;
    for (uint32_t count = 1; count <= 8; ++count) {
        std::vector<uint32_t> values(200);
        for (auto& v : values) {
            // Masks the value to count bits, so for count 3 it lies between 0 and 7.
            v = rng() & ((1u << count) - 1);
        }
        stream_writer::range_encoder enc;
        // The two trees adapt separately, so each has its own cells. The decoder's cells below
        // must start from the same 1024, or the two sides would drift apart.
        std::vector<uint32_t> ef(1u << count, 1024), er(1u << count, 1024);
        for (uint32_t v : values) {
            // Both kinds of tree alternate in one stream, so the decoding loop has to read them in
            // exactly this order.
            enc.encode_bit_tree(ef.data(), count, v);
            enc.encode_reverse_bit_tree(er.data(), count, v);
        }
        encoded e(enc.finish());
        std::vector<uint32_t> df(1u << count, 1024), dr(1u << count, 1024);
        // A walk starts at cell 1, so cell 0 belongs to no tree node and must come through
        // untouched.
        df[0] = dr[0] = sentinel;
        for (uint32_t v : values) {
            uint32_t got = 0;
            ASSERT_TRUE(rc_bit_tree(e.rc, df.data(), count, got));
            EXPECT_EQ(got, v) << "forward, count " << count;
            ASSERT_TRUE(rc_reverse_bit_tree(e.rc, dr.data(), count, got));
            EXPECT_EQ(got, v) << "reverse, count " << count;
        }
        EXPECT_EQ(df[0], sentinel);
        EXPECT_EQ(dr[0], sentinel);
        EXPECT_TRUE(rc_finish(e.rc));
    }
}

TEST(RcDirectBits, RoundTripOfEveryCount) {
    std::mt19937 rng(5);
    stream_writer::range_encoder enc;
    std::vector<std::pair<uint32_t, uint32_t>> script;
    // 26 is the most direct bits an LZMA distance uses: the largest slot has 30 extra bits, and
    // the lowest 4 are coded with a tree.
    for (uint32_t count = 1; count <= 26; ++count) {
        for (int i = 0; i < 8; ++i) {
            const uint32_t v = rng() & ((1u << count) - 1);
            script.emplace_back(count, v);
            enc.encode_direct_bits(v, count);
        }
    }
    // The bits carry no lengths, so decoding replays the recorded counts in the order they were
    // written.
    encoded e(enc.finish());
    for (const auto& [count, v] : script) {
        uint32_t got = 0;
        ASSERT_TRUE(rc_direct_bits(e.rc, count, got));
        EXPECT_EQ(got, v) << count;
    }
}

struct finish_case {
    uint32_t range;
    size_t bytes_left;
    bool passes;
};

std::ostream& operator<<(std::ostream& os, const finish_case& c) {
    return os << "range " << std::hex << c.range << std::dec << " left " << c.bytes_left;
}

class RcFinish : public ::testing::TestWithParam<finish_case> {};

TEST_P(RcFinish, NeedsTheByteOfOneMoreNormalisation) {
    const finish_case c = GetParam();
    bench_decoder d({1, 2, 3}, c.range, 0);
    // Places the position so that exactly bytes_left of the three bytes remain.
    d.rc.input_position = d.rc.input_end - c.bytes_left;
    EXPECT_EQ(rc_finish(d.rc), c.passes);
}

// With range at 0x01000000 or above no byte is needed, so an empty input passes. Below that one
// byte must remain, so 0x00FFFFFF passes with 1 left and fails with 0. Spare bytes do no harm, as
// the second case shows.
INSTANTIATE_TEST_SUITE_P(Outcomes, RcFinish,
                         ::testing::Values(finish_case{0x01000000, 0, true},
                                           finish_case{0xFFFFFFFF, 3, true},
                                           finish_case{0x00FFFFFF, 1, true},
                                           finish_case{0x00FFFFFF, 0, false},
                                           finish_case{0x00000100, 0, false}));

}  // namespace
