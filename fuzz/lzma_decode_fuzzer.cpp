// libFuzzer target: the input is a whole .lzma stream (13-byte header, coded data), read the
// way the loader reads it. The coded data and the output region, exactly unpacked_size bytes,
// are heap blocks of their exact sizes, so AddressSanitizer faults any access beside them.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lzma/lzma_decode.hpp"
#include "lzma/lzma_model.hpp"
#include "lzma/static_data.hpp"
#include "lzma/stream_header.hpp"

namespace {

// Sizes above this are not decoded: they only make runs slow.
constexpr uint32_t max_unpacked_size = 1u << 18;

// Ends with its heap block, so that a cell behind the stream's own table faults too.
uint32_t* table_of(uint32_t cells) {
    static std::vector<uint32_t> largest(lzma_model::table_cells(12));
    return largest.data() + largest.size() - cells;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFFu) {
        return 0;
    }
    const std::unique_ptr<uint8_t[]> stream(new uint8_t[size]);
    if (size != 0) {
        std::memcpy(stream.get(), data, size);
    }
    payload_cursor = stream.get();
    payload_remaining = static_cast<uint32_t>(size);
    decoder_setup = {};
    unpacked_size = 0;
    const uint8_t* const image_end = payload_cursor + payload_remaining;
    if (!read_stream_header()) {
        return 0;
    }
    if (payload_cursor + payload_remaining != image_end) {
        std::abort();
    }
    if (unpacked_size > max_unpacked_size) {
        return 0;
    }
    decoder_setup.table_address =
        table_of(lzma_model::table_cells(decoder_setup.lc + decoder_setup.lp));

    const std::unique_ptr<uint8_t[]> output(new uint8_t[unpacked_size]);
    lzma_decode(decoder_setup, payload_cursor, image_end, output.get(), unpacked_size);
    return 0;
}
