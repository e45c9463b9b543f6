// The static data words that the stream header reader and the decoder share with the main
// routine. On the target they are eight 32-bit words at fixed link-time addresses right behind
// the image (symbols of image/loader.ld), cleared by the start-up; on the host they are plain
// storage that tests set and read (lzma/static_data_host.cpp).
#pragma once

#include <stddef.h>
#include <stdint.h>

// lc, lp and pb of the stream header, and where the model lives.
struct decoder_setup_record {
    uint32_t lc;
    uint32_t lp;
    uint32_t pb;
    uint32_t* table_address;
};

extern "C" {
extern uint32_t payload_remaining;     // stream bytes not yet returned by payload_read_byte
extern const uint8_t* payload_cursor;  // next stream byte payload_read_byte returns
extern decoder_setup_record decoder_setup;
extern uint32_t unpacked_size;        // low half of the header's unpacked size
extern uint32_t kernel_load_address;  // where the kernel is decoded and entered
extern uint32_t probability_table[];  // the LZMA model (target: the stack top)
}

#if defined(__mips__)
// The layout the link script fixes: eight consecutive 32-bit words.
static_assert(sizeof(void*) == 4);
static_assert(sizeof(decoder_setup_record) == 16);
static_assert(offsetof(decoder_setup_record, lp) == 4);
static_assert(offsetof(decoder_setup_record, pb) == 8);
static_assert(offsetof(decoder_setup_record, table_address) == 12);
#endif
