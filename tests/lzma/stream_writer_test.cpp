// The stream writer checked by an independent decoder: liblzma decodes what it writes (where
// liblzma's limits allow) into the bytes the writer says the packets produce.
#include "tests/lzma/stream_writer.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <random>
#include <stdexcept>
#include <vector>

#include "tests/lzma/liblzma_reference.hpp"
#include "tests/lzma/loader_run.hpp"

namespace {

using namespace stream_writer;

// A random valid script: literals, matches within the bytes so far, the four repeats, the
// one-byte repeat, over runs that give matches something to find.
std::vector<packet> random_script(std::mt19937& rng, size_t packets) {
    std::vector<packet> script{literal{static_cast<uint8_t>(rng())}};
    uint64_t position = 1;
    while (script.size() < packets) {
        const uint32_t kind = rng() % 10;
        const uint32_t length = 2 + (rng() % 4 == 0 ? rng() % 272 : rng() % 16);
        if (kind < 4 || position < 2) {
            script.push_back(literal{static_cast<uint8_t>("abcdefgh"[rng() % 8])});
            position += 1;
        } else if (kind < 6) {
            const uint32_t bound = static_cast<uint32_t>(std::min<uint64_t>(position, 1u << 20));
            const uint32_t distance = rng() % 3 == 0 ? rng() % std::min(bound, 8u) : rng() % bound;
            script.push_back(match{distance, length});
            position += length;
        } else if (kind < 9) {
            script.push_back(rep{static_cast<uint32_t>(rng() % 4), length});
            position += length;
        } else {
            script.push_back(short_rep{});
            position += 1;
        }
    }
    return script;
}

struct model_case {
    uint32_t lc, lp, pb;
};

std::ostream& operator<<(std::ostream& os, const model_case& c) {
    return os << "lc" << c.lc << "lp" << c.lp << "pb" << c.pb;
}

class WriterAgainstLiblzma : public ::testing::TestWithParam<model_case> {};

TEST_P(WriterAgainstLiblzma, RandomScriptsDecodeAlike) {
    const model_case c = GetParam();
    std::mt19937 rng(c.lc * 100 + c.lp * 10 + c.pb);
    for (int round = 0; round < 4; ++round) {
        const auto script = random_script(rng, 3000);
        for (const bool marker : {false, true}) {
            std::vector<packet> packets = script;
            if (marker) {
                packets.push_back(end_marker{});
            }
            const written_stream s = write_stream({.lc = c.lc, .lp = c.lp, .pb = c.pb}, packets);
            ASSERT_TRUE(s.valid);
            EXPECT_EQ(liblzma_reference::decode(s.bytes), s.decoded);
            const loader_run run = run_through_loader(s.bytes);
            ASSERT_EQ(run.result, decode_result::success);
            EXPECT_EQ(run.whole_output(), s.decoded);
        }
    }
}

std::vector<model_case> liblzma_models() {
    std::vector<model_case> cases;
    for (uint32_t lc = 0; lc <= 4; ++lc) {
        for (uint32_t lp = 0; lc + lp <= 4; ++lp) {
            for (uint32_t pb = 0; pb <= 4; pb += 2) {
                cases.push_back({lc, lp, pb});
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Models, WriterAgainstLiblzma, ::testing::ValuesIn(liblzma_models()),
                         [](const auto& info) {
                             return "lc" + std::to_string(info.param.lc) + "lp" +
                                    std::to_string(info.param.lp) + "pb" +
                                    std::to_string(info.param.pb);
                         });

TEST(StreamWriter, HeaderFields) {
    const std::vector<packet> packets{literal{'x'}};
    const written_stream s = write_stream(
        {.lc = 1, .lp = 2, .pb = 2, .dictionary_size = 0x00800000, .unpacked_size = 0xF17695},
        packets);
    const std::vector<uint8_t> expected{0x6D, 0x00, 0x00, 0x80, 0x00, 0x95, 0x76,
                                        0xF1, 0x00, 0x00, 0x00, 0x00, 0x00};
    ASSERT_GE(s.bytes.size(), 13u + 5u);
    EXPECT_EQ(std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + 13), expected);
    EXPECT_EQ(s.bytes[13], 0) << "a range encoder's first byte is always 0";
    EXPECT_EQ(s.decoded, std::vector<uint8_t>{'x'});
}

TEST(StreamWriter, SizeDefaultsToTheDecodedLength) {
    const std::vector<packet> packets{literal{'a'}, match{0, 9}};
    const written_stream s = write_stream({}, packets);
    EXPECT_EQ(s.bytes[5], 10);
    EXPECT_EQ(s.decoded, std::vector<uint8_t>(10, 'a'));
}

TEST(StreamWriter, RefusesWhatTheFormatCannotSay) {
    const std::vector<packet> too_short{literal{'a'}, match{0, 1}};
    const std::vector<packet> too_long{literal{'a'}, rep{0, 274}};
    const std::vector<packet> bad_index{literal{'a'}, rep{4, 2}};
    EXPECT_THROW(write_stream({}, too_short), std::invalid_argument);
    EXPECT_THROW(write_stream({}, too_long), std::invalid_argument);
    EXPECT_THROW(write_stream({}, bad_index), std::invalid_argument);
    EXPECT_THROW(write_stream({.lc = 9}, std::vector<packet>{}), std::invalid_argument);
}

TEST(StreamWriter, MarksPacketsReachingBeforeTheFirstByte) {
    const std::vector<packet> packets{literal{'a'}, literal{'b'}, match{2, 2}};
    const written_stream s = write_stream({}, packets);
    EXPECT_FALSE(s.valid);
    EXPECT_EQ(s.decoded, (std::vector<uint8_t>{'a', 'b'}));
}

}  // namespace
