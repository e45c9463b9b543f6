// The LZMA decoder: decodes the coded data [start, end) into output, which is its own
// dictionary, until size bytes are written or the end marker is met.
#pragma once

#include <stdint.h>

#include "lzma/static_data.hpp"

enum class decode_result : uint32_t { success = 0, data_error = 1 };

// setup gives lc (0-8), lp (0-4), pb (0-4) and table_address, where the model's
// lzma_model::table_cells(lc + lp) cells lie; every cell is set before decoding. Reads nothing
// outside [start, end), writes nothing outside [output, output + size) and the table.
extern "C" decode_result lzma_decode(const decoder_setup_record& setup, const uint8_t* start,
                                     const uint8_t* end, uint8_t* output, uint32_t size);
