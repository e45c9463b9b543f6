// Fixed-order stores and loads of 16-, 32- and 64-bit fields into byte buffers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace host {

// The caller must keep `at` and the bytes after it inside the span: its operator[] is not required
// to check.
inline void store_be16(std::span<uint8_t> out, size_t at, uint16_t v) {
    out[at] = static_cast<uint8_t>(v >> 8);
    out[at + 1] = static_cast<uint8_t>(v);
}

// The shifts run 24, 16, 8, 0, so 0x12345678 is stored as 12 34 56 78; store_le32 gives 78 56 34
// 12.
inline void store_be32(std::span<uint8_t> out, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (24 - 8 * i));
}

inline void store_le32(std::span<uint8_t> out, size_t at, uint32_t v) {
    for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

inline void store_le64(std::span<uint8_t> out, size_t at, uint64_t v) {
    for (size_t i = 0; i < 8; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// The bytes are widened to int before the shift, so the high one loses no bits.
inline uint16_t load_be16(std::span<const uint8_t> in, size_t at) {
    return static_cast<uint16_t>((in[at] << 8) | in[at + 1]);
}

inline uint32_t load_be32(std::span<const uint8_t> in, size_t at) {
    uint32_t v = 0;
    for (size_t i = 0; i < 4; ++i) v = (v << 8) | in[at + i];
    return v;
}

// Starts at the last byte, the most significant; testing before the decrement lets the unsigned
// index stop after 0.
inline uint32_t load_le32(std::span<const uint8_t> in, size_t at) {
    uint32_t v = 0;
    for (size_t i = 4; i-- > 0;) v = (v << 8) | in[at + i];
    return v;
}

inline uint64_t load_le64(std::span<const uint8_t> in, size_t at) {
    uint64_t v = 0;
    for (size_t i = 8; i-- > 0;) v = (v << 8) | in[at + i];
    return v;
}

}  // namespace host
