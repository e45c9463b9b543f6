// Test-only LZMA stream writer: a range encoder and a packet encoder that turn a scripted list
// of packets into a complete .lzma stream (13-byte header and coded data). It writes what real
// encoders avoid on purpose: a first packet other than a literal, distances reaching before the
// first byte, end markers before the header's size, lc + lp above 4, and so on.
//
//     using namespace stream_writer;
//     stream_settings settings{.lc = 1, .lp = 2, .pb = 2, .unpacked_size = 492};
//     std::vector<packet> packets = literals("AB");
//     packets.insert(packets.end(), {match{.distance = 1, .length = 10},
//                                    rep{.index = 0, .length = 5}, short_rep{}, end_marker{}});
//     written_stream s = write_stream(settings, packets);
//     // s.bytes: the .lzma file; s.decoded: what a decoder writes (before any size cut).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <variant>
#include <vector>

namespace stream_writer {

// The range encoder matching the decoder's arithmetic: 11-bit probabilities in 32-bit cells.
class range_encoder {
public:
    void encode_bit(uint32_t& cell, uint32_t bit);
    // count bits of value at probability one half, the most significant first.
    void encode_direct_bits(uint32_t value, uint32_t count);
    // count bits of value through the tree at cells (cells[1] upward), most significant first.
    void encode_bit_tree(uint32_t* cells, uint32_t count, uint32_t value);
    // The same tree walk, least significant bit first.
    void encode_reverse_bit_tree(uint32_t* cells, uint32_t count, uint32_t value);
    // Flushes the encoder's state (5 bytes) and returns all coded bytes.
    std::vector<uint8_t> finish();

private:
    void shift_low();
    void normalize();

    uint64_t low_ = 0;
    uint32_t range_ = 0xFFFFFFFFu;
    uint8_t cache_ = 0;
    uint64_t cache_size_ = 1;
    std::vector<uint8_t> out_;
};

// A literal byte. After a match or repeat it is coded as a matched literal against the byte
// at rep0, as the decoder expects.
struct literal {
    uint8_t byte;
};
// A new match: distance is the coded distance d (the copy reads from d + 1 bytes back),
// length 2 to 273.
struct match {
    uint32_t distance;
    uint32_t length;
};
// A repeat of rep0 (index 0, a longer repeat), rep1, rep2 or rep3; length 2 to 273.
struct rep {
    uint32_t index;
    uint32_t length;
};
// The one-byte repeat of rep0.
struct short_rep {};
// The end marker: a new match of length 2 with distance 0xFFFFFFFF.
struct end_marker {};

using packet = std::variant<literal, match, rep, short_rep, end_marker>;

struct stream_settings {
    uint32_t lc = 3;  // 0 to 8
    uint32_t lp = 0;  // 0 to 4
    uint32_t pb = 2;  // 0 to 4
    uint32_t dictionary_size = 1u << 23;
    // The header's 64-bit size field; when unset, the number of bytes the packets produce.
    std::optional<uint64_t> unpacked_size;
    // Overrides the properties byte of the header (to write refused values such as 225).
    std::optional<uint8_t> properties;
};

struct written_stream {
    std::vector<uint8_t> bytes;    // the 13-byte header, then the coded data
    std::vector<uint8_t> decoded;  // bytes the packets produce, up to the first invalid packet
    bool valid = true;             // false when a packet reaches before the first byte
};

inline constexpr uint32_t header_size = 13;

uint8_t properties_byte(uint32_t lc, uint32_t lp, uint32_t pb);

// One literal packet for each byte.
std::vector<packet> literals(std::span<const uint8_t> bytes);
std::vector<packet> literals(std::string_view text);

// Encodes the packets under the settings. Throws std::invalid_argument for a packet the
// format cannot express (length outside 2..273, rep index above 3, lc/lp/pb out of range).
written_stream write_stream(const stream_settings& settings, std::span<const packet> packets);

}  // namespace stream_writer
