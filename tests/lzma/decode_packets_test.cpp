// lzma_decode on scripted packets: the two data-error tests of its own, the repeat kinds and
// their rotations, matched literals, the size cut, the end marker, the model's corners
// (pb 0, lc 8, lc + lp = 12) and the set-up of every cell.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "lzma/lzma_model.hpp"
#include "tests/lzma/liblzma_reference.hpp"
#include "tests/lzma/loader_run.hpp"
#include "tests/lzma/stream_writer.hpp"

namespace {

using namespace stream_writer;
using bytes = std::vector<uint8_t>;
// The output region holds this value before a run, so bytes the decoder has not written can be
// checked as well.
constexpr uint8_t fill = 0xCC;

bytes text(const std::string& s) { return {s.begin(), s.end()}; }

// Takes `a` by value, so the caller's vector keeps its contents and the extended copy is returned.
template <class T>
std::vector<T> operator+(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Writes the packets as a stream and runs it over a filled output region. The checks are EXPECT
// because ASSERT cannot be used in a function that returns a value. The result is left to the
// caller, since some scripts must end in the data error.
loader_run decode(const std::vector<packet>& packets, stream_settings settings = {}) {
    const written_stream s = write_stream(settings, packets);
    loader_run run = run_through_loader(s.bytes, {.output_fill = fill});
    EXPECT_TRUE(run.header_accepted);
    EXPECT_TRUE(run.buffers_intact());
    return run;
}

// --- The first packet -------------------------------------------------------------------

struct first_packet_case {
    const char* name;
    packet first;
};

std::ostream& operator<<(std::ostream& os, const first_packet_case& c) { return os << c.name; }

class FirstPacket : public ::testing::TestWithParam<first_packet_case> {};

// With nothing written yet, even distance 0, one byte back, points before the output. The literal
// behind the packet shows that decoding stops there: if it went on, an 'a' would replace one of
// the eight fill bytes.
TEST_P(FirstPacket, OtherThanALiteralIsTheDataErrorAndWritesNothing) {
    const loader_run run = decode({GetParam().first, literal{'a'}}, {.unpacked_size = 8});
    EXPECT_EQ(run.result, decode_result::data_error);
    EXPECT_EQ(run.whole_output(), bytes(8, fill));
}

INSTANTIATE_TEST_SUITE_P(Kinds, FirstPacket,
                         ::testing::Values(first_packet_case{"match", match{0, 2}},
                                           first_packet_case{"rep0", rep{0, 2}},
                                           first_packet_case{"rep1", rep{1, 3}},
                                           first_packet_case{"rep2", rep{2, 4}},
                                           first_packet_case{"rep3", rep{3, 5}},
                                           first_packet_case{"short_rep", short_rep{}}),
                         [](const auto& info) { return std::string(info.param.name); });

// At position 0 the previous byte counts as 0, so both the lc part and the lp part of the context
// are 0. The other 31 contexts must stay as they were set up.
TEST(FirstLiteral, UsesContextZeroWhateverLcAndLp) {
    const loader_run run = decode(literals("Q"), {.lc = 3, .lp = 2, .pb = 2});
    ASSERT_EQ(run.result, decode_result::success);
    const uint32_t contexts = 1u << (3 + 2);
    for (uint32_t c = 0; c < contexts; ++c) {
        const auto first = run.table.begin() + lzma_model::Literal + 768 * c;
        // One coded bit moves a cell from 1024 to 992 or 1056, so a cell off 1024 shows that its
        // context was used.
        const bool touched = std::any_of(first, first + 768, [](uint32_t v) { return v != 1024; });
        EXPECT_EQ(touched, c == 0) << "context " << c;
    }
}

// --- Copies, the size cut and the end marker ---------------------------------------------

struct script_case {
    const char* name;
    const char* first_literals;
    std::vector<packet> then;
    // Also the length of the output that is compared, so `output` must not be longer than this.
    uint64_t header_size;
    const char* output;  // the rest of the region keeps its fill
    decode_result result = decode_result::success;
};

// A distance is one less than the number of bytes it goes back. After "01234", match{4, 3} goes
// back five bytes to the '0' and gives "012", while match{5, 3} goes back six and must fail before
// it writes. With "xy" and size 7, five of the match's 200 bytes fit.
const script_case scripts[] = {
    {"short rep after the first literal", "z", {short_rep{}, short_rep{}}, 3, "zzz"},
    {"distance 0 repeats the previous byte", "k", {match{0, 10}}, 11, "kkkkkkkkkkk"},
    {"overlapping copy repeats a pattern", "abc", {match{2, 7}}, 10, "abcabcabca"},
    {"match from the first byte", "01234", {match{4, 3}}, 8, "01234012"},
    {"match from before the first byte",
     "01234",
     {match{5, 3}},
     8,
     "01234",
     decode_result::data_error},
    {"size reached inside a match", "xy", {match{1, 200}}, 7, "xyxyxyx"},
    {"size reached before a literal", "abcdefghij", {}, 4, "abcd"},
    {"size reached before a short rep", "ab", {short_rep{}, short_rep{}}, 3, "abb"},
    {"size reached before the end marker", "abc", {end_marker{}}, 3, "abc"},
    {"end marker before the size", "hello", {end_marker{}}, 12, "hello"},
};

TEST(Scripts, EndWithTheirOutputAndResult) {
    for (const script_case& c : scripts) {
        SCOPED_TRACE(c.name);
        const loader_run run =
            decode(literals(c.first_literals) + c.then, {.unpacked_size = c.header_size});
        // "hello" with size 12 is padded with seven fill bytes, so a write after the end marker
        // shows up as a difference.
        bytes expected = text(c.output);
        expected.resize(c.header_size, fill);
        EXPECT_EQ(run.result, c.result);
        EXPECT_EQ(run.whole_output(), expected);
    }
}

TEST(Scripts, UnknownSizeWithoutAnEndMarkerRunsOutOfCodedData) {
    // A size of all one bits means unknown, so the decoder goes on after the fifth letter until
    // the coded bytes run out. Whatever it makes of the stream's tail is not fixed here, so just
    // the first five bytes are compared.
    const loader_run run = decode(literals("hello"), {.unpacked_size = UINT64_MAX});
    EXPECT_EQ(run.result, decode_result::data_error);
    EXPECT_EQ(run.output_prefix(5), text("hello"));
}

// --- The four repeat kinds and their rotations -------------------------------------------

TEST(Repeats, EachKindCopiesItsDistanceAndRotatesTheRest) {
    // 16 distinct letters, then matches that leave rep0..rep3 = 5, 4, 3, 2 bytes back
    // (distances 4, 3, 2, 1 in the order of the matches: 1, 2, 3, 4).
    const std::string letters = "ABCDEFGHIJKLMNOP";
    std::vector<packet> p = literals(letters);
    // Each match puts its distance in front of the older ones, so the last match, distance 4, ends
    // up as rep0.
    for (uint32_t d : {1u, 2u, 3u, 4u}) {
        p.push_back(match{d, 2});
    }
    bytes expected = text(letters);
    // The source is worked out again for each byte from the growing size, so a copy longer than
    // its distance reads its own output: copy(3, 4) takes its fourth byte from the first one it
    // wrote.
    auto copy = [&](uint32_t back, uint32_t length) {
        for (uint32_t i = 0; i < length; ++i) {
            expected.push_back(expected[expected.size() - back]);
        }
    };
    for (uint32_t back : {2u, 3u, 4u, 5u}) {
        copy(back, 2);
    }
    // reps (most recent first): 5, 4, 3, 2.
    p.push_back(rep{2, 2});  // takes 3: reps 3, 5, 4, 2
    copy(3, 2);
    p.push_back(rep{3, 2});  // takes 2: reps 2, 3, 5, 4
    copy(2, 2);
    // This step depends on the rotations before it: without them index 1 would still hold 4, not
    // 3.
    p.push_back(rep{1, 3});  // takes 3: reps 3, 2, 5, 4
    copy(3, 3);
    p.push_back(rep{0, 4});  // takes 3: unchanged
    copy(3, 4);
    p.push_back(short_rep{});  // takes 3: unchanged
    copy(3, 1);
    p.push_back(rep{3, 2});  // takes 4: reps 4, 3, 2, 5
    copy(4, 2);
    p.push_back(rep{2, 2});  // takes 2: reps 2, 4, 3, 5
    copy(2, 2);
    p.push_back(rep{3, 2});  // takes 5
    copy(5, 2);

    const written_stream s = write_stream({}, p);
    // The bytes built by hand are compared with the writer and with liblzma before the loader
    // runs, so a mistake in the script can be told from one in the loader.
    EXPECT_EQ(s.decoded, expected) << "the writer's own model";
    EXPECT_EQ(liblzma_reference::decode(s.bytes), expected);
    const loader_run run = run_through_loader(s.bytes);
    ASSERT_EQ(run.result, decode_result::success);
    EXPECT_EQ(run.whole_output(), expected);
}

// --- Matched literals ---------------------------------------------------------------------

// After "A" + match(0, 2) the output is "AAA", the state is 7 and the match byte is 'A'. The
// literal at position 3 (previous byte 'A', lc 3: context 2) is coded matched.
struct matched_case {
    uint8_t byte;
    // Matched cells serve each bit up to and including the first that differs from the match byte,
    // and plain cells serve the rest, so the two counts add up to 8. 'A' ^ 0x08 agrees in the top
    // four bits and differs in the fifth: 5 and 3.
    int matched_cells;
    int plain_cells;
};

std::ostream& operator<<(std::ostream& os, const matched_case& c) {
    // Without the cast the byte would be printed as a character.
    return os << "byte " << int(c.byte);
}

class MatchedLiteral : public ::testing::TestWithParam<matched_case> {};

TEST_P(MatchedLiteral, UsesMatchedCellsUpToTheFirstDifference) {
    const matched_case c = GetParam();
    const loader_run run =
        decode(std::vector<packet>{literal{'A'}, match{0, 2}, literal{c.byte}}, {.lc = 3});
    ASSERT_EQ(run.result, decode_result::success);
    EXPECT_EQ(run.whole_output(), (bytes{'A', 'A', 'A', c.byte}));
    // The first 'A' is coded in context 0, so the changes seen in context 2 come from the third
    // packet alone.
    const auto context = run.table.begin() + lzma_model::Literal + 768 * ('A' >> 5);
    const auto changed = [&](int from, int to) {
        return static_cast<int>(
            std::count_if(context + from, context + to, [](uint32_t v) { return v != 1024; }));
    };
    EXPECT_EQ(changed(257, 768), c.matched_cells);
    EXPECT_EQ(changed(1, 256), c.plain_cells);
    // The bit tree's index starts at 1, so the first cell in each of the three groups of 256 stays
    // unused.
    EXPECT_EQ(changed(0, 1) + changed(256, 257) + changed(512, 513), 0);
}

INSTANTIATE_TEST_SUITE_P(Bytes, MatchedLiteral,
                         ::testing::Values(matched_case{'A', 8, 0}, matched_case{'A' ^ 0x80, 1, 7},
                                           matched_case{'A' ^ 0x01, 8, 0},
                                           matched_case{'A' ^ 0x08, 5, 3}));

// --- The end marker ----------------------------------------------------------------------

TEST(EndMarker, AfterLongMatchesLeavesTheRest) {
    std::vector<packet> p = literals("0123456789abcdef");
    // 16 + 273 + 103 = 392 bytes, 100 short of the header's 492, so it is the marker that ends the
    // run. 273 is the longest match LZMA can code.
    p.push_back(match{15, 273});
    p.push_back(match{7, 103});
    p.push_back(end_marker{});
    const written_stream s = write_stream({.lc = 1, .lp = 2, .pb = 2, .unpacked_size = 492}, p);
    ASSERT_EQ(s.decoded.size(), 392u);
    const loader_run run = run_through_loader(s.bytes, {.output_fill = fill});
    ASSERT_EQ(run.result, decode_result::success);
    EXPECT_EQ(run.whole_output(), s.decoded + bytes(100, fill));
}

// --- Model corners -----------------------------------------------------------------------

std::vector<packet> varied_script() {
    std::vector<packet> p;
    for (int i = 0; i < 600; ++i) {
        p.push_back(literal{static_cast<uint8_t>((i * 37) ^ (i >> 3))});
        if (i % 7 == 6) {
            p.push_back(match{static_cast<uint32_t>(i % 5), static_cast<uint32_t>(2 + i % 20)});
        }
        if (i % 11 == 10) {
            p.push_back(rep{static_cast<uint32_t>(i % 4), 3});
            p.push_back(literal{static_cast<uint8_t>(i)});
        }
    }
    return p;
}

struct corner_case {
    const char* name;
    uint32_t lc, lp, pb;
};

std::ostream& operator<<(std::ostream& os, const corner_case& c) { return os << c.name; }

class ModelCorner : public ::testing::TestWithParam<corner_case> {};

TEST_P(ModelCorner, DecodesWhatTheWriterWrote) {
    const corner_case c = GetParam();
    const written_stream s = write_stream({.lc = c.lc, .lp = c.lp, .pb = c.pb}, varied_script());
    ASSERT_TRUE(s.valid);
    const loader_run run = run_through_loader(s.bytes);
    ASSERT_EQ(run.result, decode_result::success);
    EXPECT_EQ(run.whole_output(), s.decoded);
    // liblzma refuses lc + lp above 4, so it confirms just pb0 and lc0lp4. For the other corners
    // the writer's own output is the reference.
    if (c.lc + c.lp <= 4) {
        EXPECT_EQ(liblzma_reference::decode(s.bytes), s.decoded);
    }
    if (c.pb == 0) {
        // The pos state is always 0: only the first of each 16 cells is ever used.
        for (uint32_t state = 0; state < 12; ++state) {
            for (uint32_t ps = 1; ps < 16; ++ps) {
                EXPECT_EQ(run.table[lzma_model::IsMatch + 16 * state + ps], 1024u);
                EXPECT_EQ(run.table[lzma_model::IsRep0Long + 16 * state + ps], 1024u);
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Corners, ModelCorner,
                         ::testing::Values(corner_case{"pb0", 3, 0, 0},
                                           corner_case{"lc8lp0", 8, 0, 2},
                                           corner_case{"lc0lp4", 0, 4, 4},
                                           corner_case{"lc8lp4", 8, 4, 4},
                                           corner_case{"lc6lp3", 6, 3, 1}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ModelCorner, LcPlusLp12UsesContextsAllOverTheTable) {
    // Literals at every position mod 16 after many previous bytes: contexts all over the table.
    std::vector<packet> p;
    // For i = 16k + p the byte is 17k + p modulo 256. As 17 is odd, the 256 values of k give 256
    // different bytes for each p. With lc 8 and lp 4 a context is one pair of position mod 16 and
    // previous byte, so all 4096 contexts are used. The literal after byte 4095 completes them,
    // which is why the loop must run past 4096.
    for (uint32_t i = 0; i < 4096 + 16; ++i) {
        p.push_back(literal{static_cast<uint8_t>(i / 16 + i)});
    }
    const written_stream s = write_stream({.lc = 8, .lp = 4, .pb = 4}, p);
    const loader_run run = run_through_loader(s.bytes);
    ASSERT_EQ(run.result, decode_result::success);
    EXPECT_EQ(run.whole_output(), s.decoded);
}

TEST(ModelCorner, Lc8UsesTheWholePreviousByte) {
    // Two literals after previous bytes 0x00 and 0x01 land in contexts 0 and 1.
    const loader_run run = decode(std::vector<packet>{literal{0x00}, literal{0x01}, literal{0x55}},
                                  {.lc = 8, .lp = 0});
    ASSERT_EQ(run.result, decode_result::success);
    for (uint32_t c = 0; c < 256; ++c) {
        const auto first = run.table.begin() + lzma_model::Literal + 768 * c;
        const bool touched = std::any_of(first, first + 768, [](uint32_t v) { return v != 1024; });
        // 0x00 at the start and 0x01 after it both use context 0, and 0x55 after 0x01 uses context
        // 1. If the low bit of the previous byte were dropped, 0x55 would land in context 0 and c
        // = 1 would fail.
        EXPECT_EQ(touched, c <= 1) << "context " << c;
    }
}

// --- Set-up: every cell, and a size of 0 ---------------------------------------------------

TEST(SetUp, EveryCellIsSetTo1024) {
    for (const uint32_t lc_lp : {0u, 3u, 12u}) {
        // lc goes up to 8 in LZMA, so a sum of 12 is split into lc 8 and lp 4, while 0 and 3 leave
        // lp at 0.
        const uint32_t lc = std::min(lc_lp, 8u);
        // Size 0 ends the run before any packet, so the table is seen just as the set-up left it.
        // A single coded bit would move a cell.
        const written_stream s =
            write_stream({.lc = lc, .lp = lc_lp - lc, .unpacked_size = 0}, std::vector<packet>{});
        const loader_run run = run_through_loader(s.bytes);
        ASSERT_EQ(run.result, decode_result::success);
        EXPECT_TRUE(
            std::all_of(run.table.begin(), run.table.end(), [](uint32_t v) { return v == 1024; }));
    }
}

TEST(SetUp, SizeZeroTakesOnlyTheFiveStartBytes) {
    // The range decoder takes its five start bytes even when there is nothing to decode, so 0 to 4
    // coded bytes are the data error. With 6 or 7 the surplus does no harm.
    for (size_t coded = 0; coded <= 7; ++coded) {
        // 0x5D is 93 = (2 * 5 + 0) * 9 + 3, so lc 3, lp 0, pb 2. The last eight bytes are the
        // size, 0.
        bytes stream{0x5D, 0, 0, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0};
        stream.resize(13 + coded, 0x00);
        const loader_run run = run_through_loader(stream);
        EXPECT_EQ(run.result, coded >= 5 ? decode_result::success : decode_result::data_error)
            << coded << " coded bytes";
        EXPECT_TRUE(run.buffers_intact());
    }
}

TEST(SetUp, FirstCodedByteIsIgnored) {
    const written_stream s = write_stream({}, literals("same output"));
    bytes other = s.bytes;
    // Index 13 is the first byte behind the header. The start shifts five bytes into a 32-bit
    // code, so the first of them drops out at the top and its value cannot matter.
    other[13] = 0xA7;
    const loader_run a = run_through_loader(s.bytes);
    const loader_run b = run_through_loader(other);
    ASSERT_EQ(a.result, decode_result::success);
    ASSERT_EQ(b.result, decode_result::success);
    EXPECT_EQ(a.whole_output(), b.whole_output());
}

}  // namespace
