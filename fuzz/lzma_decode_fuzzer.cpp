// libFuzzer target: the input is a whole .lzma stream (13-byte header, coded data), read the
// way the loader reads it. The coded data and the output region, exactly unpacked_size bytes,
// are heap blocks of their exact sizes, so AddressSanitizer faults any access beside them.
// Both bit styles of the decoding loop must come to the same end with the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "lzma/decode_loop.hpp"
#include "lzma/lzma_decode.hpp"
#include "lzma/lzma_model.hpp"
#include "lzma/static_data.hpp"
#include "lzma/stream_header.hpp"

namespace {

// Sizes above this are not decoded: they only make runs slow.
constexpr uint32_t max_unpacked_size = 1u << 18;
constexpr uint8_t fill = 0xA5;

std::vector<uint32_t>& table() {
    static std::vector<uint32_t> cells(lzma_model::table_cells(12));
    return cells;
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
    decoder_setup.table_address = table().data();

    const std::unique_ptr<uint8_t[]> first(new uint8_t[unpacked_size]);
    const std::unique_ptr<uint8_t[]> second(new uint8_t[unpacked_size]);
    std::memset(first.get(), fill, unpacked_size);
    std::memset(second.get(), fill, unpacked_size);
    const decoder_setup_record setup = decoder_setup;

    const decode_result a =
        lzma_decode(setup, payload_cursor, image_end, first.get(), unpacked_size);
    constexpr bit_style other = range_coding::walk_style == bit_style::branching
                                    ? bit_style::selecting
                                    : bit_style::branching;
    const decode_result b =
        decode_loop<other>(setup, payload_cursor, image_end, second.get(), unpacked_size);
    if (a != b && !(a == decode_result::success || a == decode_result::data_error)) {
        std::abort();
    }
    if (a != b || std::memcmp(first.get(), second.get(), unpacked_size) != 0) {
        std::abort();
    }
    if (decoder_setup.lc != setup.lc || decoder_setup.table_address != setup.table_address) {
        std::abort();  // the decoder writes none of its inputs
    }
    return 0;
}
