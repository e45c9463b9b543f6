#include "image/stream_header.hpp"

#include "host/byte_order.hpp"

namespace mkimage {

std::vector<uint8_t> encode_stream_header(const header_fields& header) {
    std::vector<uint8_t> bytes(stream_header::header_bytes);
    bytes[0] = header.properties;
    host::store_le32(bytes, 1, header.dictionary_size);
    host::store_le64(bytes, 5, header.unpacked_size);
    return bytes;
}

std::optional<header_fields> decode_stream_header(std::span<const uint8_t> stream) {
    if (stream.size() < stream_header::header_bytes) return std::nullopt;
    return header_fields{stream[0], host::load_le32(stream, 1), host::load_le64(stream, 5)};
}

}  // namespace mkimage
