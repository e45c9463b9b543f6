// The header reader: the properties split, the size's low half, and the static data words
// after an accepted and after a refused header.
#include "lzma/stream_header.hpp"

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <vector>

#include "lzma/static_data.hpp"
#include "tests/lzma/guarded_buffer.hpp"

namespace {

std::vector<uint8_t> header(uint8_t properties, std::array<uint8_t, 4> dictionary,
                            std::array<uint8_t, 8> size) {
    std::vector<uint8_t> h{properties};
    h.insert(h.end(), dictionary.begin(), dictionary.end());
    h.insert(h.end(), size.begin(), size.end());
    return h;
}

class StreamHeader : public ::testing::Test {
protected:
    // Sets the two stream words as the main routine does, over a guarded copy of bytes.
    void set_up_stream(const std::vector<uint8_t>& bytes) {
        stream_ = std::make_unique<guarded_buffer>(bytes);
        payload_cursor = stream_->begin();
        payload_remaining = static_cast<uint32_t>(bytes.size());
        decoder_setup = {};
        unpacked_size = 0;
    }
    std::unique_ptr<guarded_buffer> stream_;
};

struct split_case {
    uint8_t properties;
    uint32_t lc, lp, pb;
};

std::ostream& operator<<(std::ostream& os, const split_case& c) {
    return os << "properties " << int(c.properties);
}

class PropertiesSplit : public StreamHeader, public ::testing::WithParamInterface<split_case> {};

TEST_P(PropertiesSplit, AcceptedAndSplit) {
    const split_case c = GetParam();
    set_up_stream(header(c.properties, {0, 0, 0x80, 0}, {0x10, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(read_stream_header());
    EXPECT_EQ(decoder_setup.lc, c.lc);
    EXPECT_EQ(decoder_setup.lp, c.lp);
    EXPECT_EQ(decoder_setup.pb, c.pb);
    EXPECT_EQ(decoder_setup.table_address, nullptr);
    EXPECT_EQ(unpacked_size, 0x10u);
}

INSTANTIATE_TEST_SUITE_P(Table, PropertiesSplit,
                         ::testing::Values(split_case{0, 0, 0, 0}, split_case{8, 8, 0, 0},
                                           split_case{9, 0, 1, 0}, split_case{44, 8, 4, 0},
                                           split_case{45, 0, 0, 1}, split_case{0x5D, 3, 0, 2},
                                           split_case{0x6D, 1, 2, 2}, split_case{224, 8, 4, 4}));

TEST_F(StreamHeader, EveryAcceptedByteSplitsBackToItself) {
    for (uint32_t d = 0; d < 225; ++d) {
        set_up_stream(header(static_cast<uint8_t>(d), {}, {}));
        ASSERT_TRUE(read_stream_header()) << d;
        EXPECT_EQ((decoder_setup.pb * 5 + decoder_setup.lp) * 9 + decoder_setup.lc, d);
        EXPECT_LE(decoder_setup.lc, 8u);
        EXPECT_LE(decoder_setup.lp, 4u);
        EXPECT_LE(decoder_setup.pb, 4u);
    }
}

class RefusedProperties : public StreamHeader, public ::testing::WithParamInterface<uint8_t> {};

TEST_P(RefusedProperties, RefusedAfterAllThirteenReads) {
    const std::vector<uint8_t> bytes =
        header(GetParam(), {1, 2, 3, 4}, {0x95, 0x76, 0xF1, 0, 0, 0, 0, 0});
    set_up_stream(bytes);
    EXPECT_FALSE(read_stream_header());
    EXPECT_EQ(decoder_setup.lc, 0u);
    EXPECT_EQ(decoder_setup.lp, 0u);
    EXPECT_EQ(decoder_setup.pb, 0u);
    EXPECT_EQ(decoder_setup.table_address, nullptr);
    EXPECT_EQ(unpacked_size, 15824533u);  // stored before the test
    EXPECT_EQ(payload_cursor, stream_->begin() + 13);
    EXPECT_EQ(payload_remaining, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, RefusedProperties, ::testing::Values(225, 226, 255));

TEST_F(StreamHeader, SizeTakesTheLowHalfOnly) {
    set_up_stream(header(0x5D, {}, {0x01, 0x02, 0x03, 0x04, 0xFF, 0xFF, 0xFF, 0xFF}));
    ASSERT_TRUE(read_stream_header());
    EXPECT_EQ(unpacked_size, 0x04030201u);
}

TEST_F(StreamHeader, AnyDictionarySizeIsAccepted) {
    for (const std::array<uint8_t, 4> dictionary :
         {std::array<uint8_t, 4>{0xFF, 0xFF, 0xFF, 0xFF}, std::array<uint8_t, 4>{0, 0, 0, 0}}) {
        set_up_stream(header(0x5D, dictionary, {7, 0, 0, 0, 0, 0, 0, 0}));
        ASSERT_TRUE(read_stream_header());
        EXPECT_EQ(decoder_setup.lc, 3u);
        EXPECT_EQ(decoder_setup.pb, 2u);
        EXPECT_EQ(unpacked_size, 7u);
    }
}

TEST_F(StreamHeader, LeavesTheCursorAtTheCodedDataOfALongStream) {
    constexpr uint32_t stream_length = 5002527;
    std::vector<uint8_t> bytes(stream_length, 0);
    const std::vector<uint8_t> h =
        header(0x6D, {0x00, 0x00, 0x80, 0x00}, {0x95, 0x76, 0xF1, 0, 0, 0, 0, 0});
    std::copy(h.begin(), h.end(), bytes.begin());
    set_up_stream(bytes);
    const uint8_t* const image_end = payload_cursor + payload_remaining;
    ASSERT_TRUE(read_stream_header());
    EXPECT_EQ(decoder_setup.lc, 1u);
    EXPECT_EQ(decoder_setup.lp, 2u);
    EXPECT_EQ(decoder_setup.pb, 2u);
    EXPECT_EQ(unpacked_size, 15824533u);
    EXPECT_EQ(payload_remaining, 5002514u);
    EXPECT_EQ(payload_cursor, stream_->begin() + 13);
    EXPECT_EQ(payload_cursor + payload_remaining, image_end);
}

TEST_F(StreamHeader, ShorterThanTheHeaderIsRefusedWithoutAnyRead) {
    for (uint32_t length = 0; length < 13; ++length) {
        set_up_stream(std::vector<uint8_t>(length, 0x5D));
        const uint8_t* const start = payload_cursor;
        EXPECT_FALSE(read_stream_header()) << length;
        EXPECT_EQ(payload_cursor, start);
        EXPECT_EQ(payload_remaining, length);
        EXPECT_EQ(decoder_setup.lc, 0u);
    }
}

TEST_F(StreamHeader, PayloadReadByteIsZeroExtendedAndKeepsTheSum) {
    set_up_stream({0xFF, 0x80, 0x01});
    const uint8_t* const end = payload_cursor + payload_remaining;
    EXPECT_EQ(payload_read_byte(), 0xFFu);
    EXPECT_EQ(payload_read_byte(), 0x80u);
    EXPECT_EQ(payload_remaining, 1u);
    EXPECT_EQ(payload_cursor + payload_remaining, end);
}

TEST_F(StreamHeader, PayloadRemainingWrapsModulo32Bits) {
    set_up_stream({0x42});
    payload_remaining = 0;
    EXPECT_EQ(payload_read_byte(), 0x42u);
    EXPECT_EQ(payload_remaining, 0xFFFFFFFFu);
}

}  // namespace
