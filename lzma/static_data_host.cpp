// Host side of the static data: ordinary storage that tests set and inspect.
#include "lzma/static_data.hpp"

extern "C" {
uint32_t payload_remaining;
const uint8_t* payload_cursor;
decoder_setup_record decoder_setup;
uint32_t unpacked_size;
uint32_t kernel_load_address;
}
