// Independent checks of a compressed kernel stream with liblzma's decoders.
#pragma once

#include <lzma.h>

#include <cstdint>
#include <span>
#include <vector>

namespace image_test {

struct decode_result {
    lzma_ret ret;
    std::vector<uint8_t> out;
    uint64_t consumed;  // input bytes the decoder took
};

// The whole stream, header included, through lzma_alone_decoder.
decode_result decode_lzma_alone(std::span<const uint8_t> stream);

// The coded data behind the 13-byte header through the raw LZMA1EXT decoder with the header's
// exact size and no end marker allowed: a stream with an end marker does not end cleanly here.
decode_result decode_raw_without_end_marker(std::span<const uint8_t> stream);

// A .lzma stream with an end marker (lzma_alone_encoder), to show that the check above sees one.
std::vector<uint8_t> encode_with_end_marker(std::span<const uint8_t> data);

}  // namespace image_test
