// The compressed kernel stream's 13-byte header: the byte reader over the static data words
// payload_cursor / payload_remaining, and the header reader that fills decoder_setup and
// unpacked_size.
#pragma once

#include <stdint.h>

#include "lzma/static_data.hpp"

namespace stream_header {

inline constexpr uint32_t header_bytes = 13;
inline constexpr uint32_t properties_bytes = 5;  // the properties byte and the dictionary size
inline constexpr uint32_t size_low_bytes = 4;    // the unpacked size's low half, kept
inline constexpr uint32_t size_high_bytes = 4;   // its high half, read and dropped
static_assert(properties_bytes + size_low_bytes + size_high_bytes == header_bytes);

// A properties byte is (pb * 5 + lp) * 9 + lc; 225 and above name no valid triple.
inline constexpr uint32_t properties_limit = 225;
inline constexpr uint32_t lc_divisor = 9;
inline constexpr uint32_t pb_divisor = 45;  // 5 values of lp times 9 values of lc

}  // namespace stream_header

extern "C" {
// Returns the byte at payload_cursor (zero-extended), after lowering payload_remaining by one,
// and advances payload_cursor by one. No test of any kind: the caller takes no more bytes than
// payload_remaining holds.
uint32_t payload_read_byte();

// Reads the 13 header bytes through payload_read_byte, stores the unpacked size's low half in
// unpacked_size, and on a properties byte below 225 splits it into decoder_setup's pb, lp and
// lc and returns true; returns false on a properties byte of 225 or more (decoder_setup then
// stays as it was). A stream shorter than the header is refused before any byte is read.
bool read_stream_header();
}
