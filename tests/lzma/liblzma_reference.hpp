// liblzma, through its public API, as the reference encoder and decoder of .lzma streams.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace liblzma_reference {

struct encode_options {
    uint32_t lc = 3;
    uint32_t lp = 0;
    uint32_t pb = 2;
    uint32_t dictionary_size = 1u << 23;
    uint32_t preset = 6;
    bool end_marker = false;
    // The header's size field; the true size unless set (UINT64_MAX: the unknown size).
    std::optional<uint64_t> header_size;
};

// A complete .lzma stream (13-byte header, coded data) of data. Without an end marker the
// LZMA1 encoder in its extended form is used; with one, the plain LZMA1 encoder. liblzma
// accepts lc + lp <= 4 only. Throws std::runtime_error on an encoder failure.
std::vector<uint8_t> encode(std::span<const uint8_t> data, const encode_options& options);

// The same stream through lzma_alone_encoder (header written by liblzma, unknown size, end
// marker).
std::vector<uint8_t> encode_alone(std::span<const uint8_t> data, uint32_t preset);

// Decodes a .lzma stream with liblzma's raw LZMA1 decoder: the header's size (an end marker
// allowed at it) or, for the all-ones size, up to the end marker. Throws std::runtime_error on
// a data error.
std::vector<uint8_t> decode(std::span<const uint8_t> stream);

}  // namespace liblzma_reference
