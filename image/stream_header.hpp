// The 13-byte header of the compressed kernel stream: properties byte, 32-bit dictionary size,
// 64-bit unpacked size, all little-endian; and what the loader will make of a given stream.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace mkimage {

inline constexpr size_t stream_header_size = 13;
// The header and the five bytes with which the range decoder starts.
inline constexpr size_t stream_minimum_size = stream_header_size + 5;
// The largest properties byte a decoder accepts: lc 8, lp 4, pb 4.
inline constexpr uint32_t properties_limit = 225;

inline constexpr uint32_t lc_max = 8;
inline constexpr uint32_t lp_max = 4;
inline constexpr uint32_t pb_max = 4;

struct literal_settings {
    uint32_t lc;
    uint32_t lp;
    uint32_t pb;
};

struct stream_header {
    uint8_t properties;
    uint32_t dictionary_size;
    uint64_t unpacked_size;
};

constexpr uint8_t properties_byte(literal_settings s) {
    return static_cast<uint8_t>((s.pb * 5 + s.lp) * 9 + s.lc);
}

// lc, lp and pb of a properties byte below properties_limit.
constexpr literal_settings split_properties(uint8_t properties) {
    return {properties % 9u, (properties % 45u) / 9u, properties / 45u};
}

static_assert(properties_byte({1, 2, 2}) == 0x6D);
static_assert(properties_byte({8, 4, 4}) == properties_limit - 1);
static_assert(split_properties(0x6D).lc == 1 && split_properties(0x6D).lp == 2 &&
              split_properties(0x6D).pb == 2);

std::vector<uint8_t> encode_stream_header(const stream_header& header);

// The header of a stream of at least stream_header_size bytes; nullopt for a shorter one.
std::optional<stream_header> decode_stream_header(std::span<const uint8_t> stream);

// For a stream the loader will not decode: what the loader does with it, checked in the order
// the loader meets the problems (header length, properties, size, range decoder start).
// nullopt for a conforming stream.
std::optional<std::string> loader_objection(std::span<const uint8_t> stream);

}  // namespace mkimage
