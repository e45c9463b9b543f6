#include "host/loader_header.hpp"

#include "lzma/stream_header.hpp"

namespace host {

std::optional<loader_header> read_loader_header(std::span<const uint8_t> stream) {
    payload_cursor = stream.data();
    payload_remaining = static_cast<uint32_t>(stream.size());
    decoder_setup = {};
    if (!read_stream_header()) return std::nullopt;
    return loader_header{decoder_setup, unpacked_size, {payload_cursor, payload_remaining}};
}

}  // namespace host
