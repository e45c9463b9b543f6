#include "board/layout.hpp"

#include <algorithm>

#include "boot/memory_map.hpp"
#include "lzma/lzma_model.hpp"
#include "host/byte_order.hpp"

namespace board {

namespace {

constexpr std::size_t stream_header_bytes = 13;
constexpr const char* required_symbols[] = {"startup",           "run_loader",      "stream_start",
                                            "image_end",         "static_data_start", "static_data_end",
                                            "stack_top",         "probability_table"};


}  // namespace

loader_layout read_layout(const host::file_image& symbols_file, std::span<const std::uint8_t> image) {
    const auto symbols = host::read_symbols(symbols_file);
    auto get = [&](const char* name) {
        const auto it = symbols.find(name);
        if (it == symbols.end()) throw host::tool_error(symbols_file.name + ": symbol " + name + " is missing");
        return it->second;
    };
    for (const char* name : required_symbols) get(name);
    loader_layout l;
    l.startup = get("startup");
    l.run_loader = get("run_loader");
    l.stream_start = get("stream_start");
    l.image_end = get("image_end");
    l.static_data_start = get("static_data_start");
    l.static_data_end = get("static_data_end");
    l.stack_top = get("stack_top");
    l.probability_table = get("probability_table");

    // The stream header lies in the image at the stream's offset from startup.
    const std::uint32_t offset = l.stream_start - l.startup;
    if (l.stream_start < l.startup || offset > image.size())
        throw host::tool_error(symbols_file.name + ": stream_start lies outside the image");
    if (image.size() - offset < stream_header_bytes) {
        // Too short for a header: the loader refuses it and writes neither kernel nor table.
        l.kernel_end = memory_map::kernel_address;
        l.table_end = l.probability_table;
        return l;
    }
    const auto header = image.subspan(offset, stream_header_bytes);
    l.properties = header[0];
    l.unpacked_size = host::load_le32(header, 5);

    const std::uint32_t lc = l.properties % 9u;
    const std::uint32_t lp = (l.properties / 9u) % 5u;
    const std::uint64_t kernel_end = std::uint64_t(memory_map::kernel_address) + l.unpacked_size;
    l.kernel_end = static_cast<std::uint32_t>(std::min<std::uint64_t>(kernel_end, memory_map::link_address));
    l.table_end = l.probability_table + lzma_model::table_bytes(lc + lp);
    return l;
}

std::vector<address_range> allowed_writes(const loader_layout& l) {
    return {{memory_map::kernel_address, l.kernel_end}, {memory_map::link_address, l.table_end}};
}

}  // namespace board
