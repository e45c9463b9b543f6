#include "image/stream_header.hpp"

#include "boot/memory_map.hpp"
#include "image/byte_order.hpp"

#include <string>

namespace mkimage {

std::vector<uint8_t> encode_stream_header(const stream_header& header) {
    std::vector<uint8_t> bytes(stream_header_size);
    bytes[0] = header.properties;
    store_le32(bytes, 1, header.dictionary_size);
    store_le64(bytes, 5, header.unpacked_size);
    return bytes;
}

std::optional<stream_header> decode_stream_header(std::span<const uint8_t> stream) {
    if (stream.size() < stream_header_size) return std::nullopt;
    return stream_header{stream[0], load_le32(stream, 1), load_le64(stream, 5)};
}

std::optional<std::string> loader_objection(std::span<const uint8_t> stream) {
    const auto header = decode_stream_header(stream);
    if (!header) {
        return "the stream is " + std::to_string(stream.size()) + " bytes, shorter than its " +
               std::to_string(stream_header_size) +
               "-byte header: the loader will stop with a data error";
    }
    if (header->properties >= properties_limit) {
        return "properties byte " + std::to_string(header->properties) + " is " +
               std::to_string(properties_limit) +
               " or more: the loader will refuse the stream properties";
    }
    // The loader sees only the low half of the size.
    const auto size = static_cast<uint32_t>(header->unpacked_size);
    if (size == 0 || size > memory_map::kernel_size_limit) {
        return "unpacked size " + std::to_string(size) +
               " (the low 32 bits of the header's size) is not within 1 to " +
               std::to_string(memory_map::kernel_size_limit) + ": the loader will refuse the size";
    }
    if (stream.size() < stream_minimum_size) {
        return "the stream is " + std::to_string(stream.size()) + " bytes, shorter than " +
               std::to_string(stream_minimum_size) +
               " (header and the range decoder's first 5 bytes): the loader will stop "
               "with a data error";
    }
    return std::nullopt;
}

}  // namespace mkimage
