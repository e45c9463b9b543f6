#include "lzma/lzma_decode.hpp"

#include "lzma/decode_loop.hpp"

extern "C" decode_result lzma_decode(const decoder_setup_record& setup, const uint8_t* start,
                                     const uint8_t* end, uint8_t* output, uint32_t size) {
    return decode_loop<range_coding::walk_style>(setup, start, end, output, size);
}
