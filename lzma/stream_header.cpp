#include "lzma/stream_header.hpp"

extern "C" uint32_t payload_read_byte() {
    payload_remaining = payload_remaining - 1;
    const uint32_t byte = *payload_cursor;
    payload_cursor = payload_cursor + 1;
    return byte;
}

extern "C" bool read_stream_header() {
    using namespace stream_header;

    // payload_read_byte makes no test, so a stream that cannot hold the header is refused
    // here: nothing past the end of the image is read.
    if (payload_remaining < header_bytes) {
        return false;
    }

    uint8_t properties[properties_bytes];
    for (uint32_t i = 0; i < properties_bytes; ++i) {
        properties[i] = static_cast<uint8_t>(payload_read_byte());
    }

    uint32_t size = 0;
    for (uint32_t i = 0; i < size_low_bytes; ++i) {
        size |= payload_read_byte() << (8 * i);
    }
    unpacked_size = size;

    for (uint32_t i = 0; i < size_high_bytes; ++i) {
        (void)payload_read_byte();
    }

    uint32_t d = properties[0];
    if (d >= properties_limit) {
        return false;
    }

    // The split by repeated subtraction: at most 4 steps each, no division.
    uint32_t pb = 0;
    while (d >= pb_divisor) {
        ++pb;
        d -= pb_divisor;
    }
    decoder_setup.pb = pb;
    uint32_t lp = 0;
    while (d >= lc_divisor) {
        ++lp;
        d -= lc_divisor;
    }
    decoder_setup.lp = lp;
    decoder_setup.lc = d;
    return true;
}
