// The 13-byte header of the compressed kernel stream: properties byte, 32-bit dictionary size,
// 64-bit unpacked size, all little-endian.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "lzma/stream_header.hpp"

namespace mkimage {

inline constexpr uint32_t lc_max = 8;
inline constexpr uint32_t lp_max = 4;
inline constexpr uint32_t pb_max = 4;

struct literal_settings {
    uint32_t lc;
    uint32_t lp;
    uint32_t pb;
};

struct header_fields {
    uint8_t properties;
    uint32_t dictionary_size;
    uint64_t unpacked_size;
};

constexpr uint8_t properties_byte(literal_settings s) {
    return static_cast<uint8_t>((s.pb * 5 + s.lp) * 9 + s.lc);
}

static_assert(properties_byte({1, 2, 2}) == 0x6D);
static_assert(properties_byte({8, 4, 4}) == stream_header::properties_limit - 1);

std::vector<uint8_t> encode_stream_header(const header_fields& header);

// The header of a stream of at least 13 bytes; nullopt for a shorter one.
std::optional<header_fields> decode_stream_header(std::span<const uint8_t> stream);

}  // namespace mkimage
