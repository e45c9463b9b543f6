// The hand-made .lzma streams of another implementation's test suite, each with the outcome
// this loader's rules give it: the size reached first is success whatever follows, an end
// marker first is success, the all-ones size decodes up to the marker, and running out of
// coded data is the data error.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "tests/lzma/liblzma_reference.hpp"
#include "tests/lzma/loader_run.hpp"

namespace {

using bytes = std::vector<uint8_t>;

std::filesystem::path peer_dir() {
    const char* env = std::getenv("LUMARET_PEER_STREAMS_DIR");
    return env ? std::filesystem::path(env) : std::filesystem::path(LUMARET_PEER_STREAMS_DIR);
}

bytes read_stream(const std::string& name) {
    const auto path = peer_dir() / (name + ".lzma");
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << path << ": cannot open (set LUMARET_PEER_STREAMS_DIR)";
        return {};
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct peer_case {
    const char* name;
    decode_result result;
    // Bytes of the full text the output must start with (the decoded part).
    enum { whole_size, whole_text } expect;
};

std::ostream& operator<<(std::ostream& os, const peer_case& c) {
    return os << c.name;
}

class PeerStreams : public ::testing::TestWithParam<peer_case> {};

TEST_P(PeerStreams, OutcomeFollowsTheLoadersRules) {
    const peer_case c = GetParam();
    const bytes stream = read_stream(c.name);
    ASSERT_GE(stream.size(), 18u);
    const loader_run run = run_through_loader(stream, {.output_fill = 0xEE});
    ASSERT_TRUE(run.header_accepted);
    EXPECT_TRUE(run.buffers_intact());
    ASSERT_EQ(run.result, c.result);
    if (c.result != decode_result::success) {
        return;
    }
    // liblzma's output for the stream's coded data, up to its marker or its end.
    const bytes text = liblzma_reference::decode_until_stop(stream);
    ASSERT_FALSE(text.empty());
    if (c.expect == peer_case::whole_size) {
        // The header's size was reached: exactly that many bytes of the text.
        ASSERT_LE(run.unpacked_size, text.size());
        EXPECT_EQ(run.whole_output(), bytes(text.begin(), text.begin() + run.unpacked_size));
    } else {
        // The end marker came first: the whole text, the rest of the region untouched.
        ASSERT_GE(run.unpacked_size, text.size());
        EXPECT_EQ(run.output_prefix(text.size()), text);
        if (run.unpacked_size < (1u << 20)) {
            EXPECT_EQ(run.whole_output(), [&] {
                bytes b = text;
                b.resize(run.unpacked_size, 0xEE);
                return b;
            }());
        } else {
            // A region this large is not filled first: it stays as mapped, zero.
            EXPECT_EQ(run.output_prefix(text.size() + 64)[text.size()], 0);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    XzUtils, PeerStreams,
    ::testing::Values(
        peer_case{"good-known_size-without_eopm", decode_result::success, peer_case::whole_size},
        peer_case{"good-known_size-with_eopm", decode_result::success, peer_case::whole_size},
        peer_case{"good-unknown_size-with_eopm", decode_result::success, peer_case::whole_text},
        peer_case{"bad-unknown_size-without_eopm", decode_result::data_error,
                  peer_case::whole_text},
        peer_case{"bad-too_big_size-with_eopm", decode_result::success, peer_case::whole_text},
        peer_case{"bad-too_small_size-without_eopm-1", decode_result::success,
                  peer_case::whole_size},
        peer_case{"bad-too_small_size-without_eopm-2", decode_result::success,
                  peer_case::whole_size},
        peer_case{"bad-too_small_size-without_eopm-3", decode_result::success,
                  peer_case::whole_size}),
    [](const auto& info) {
        std::string n = info.param.name;
        for (char& ch : n) {
            if (ch == '-') ch = '_';
        }
        return n;
    });

}  // namespace
