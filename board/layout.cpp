/*
 * Builds the loader's memory map from its symbols, then extends it with what the stream header
 * says. The symbols are used only after holds_image has matched the linked file with the image
 * byte for byte, since addresses from another build would describe the wrong regions. That check
 * also keeps the later cut at stream_start within the image.
 */
#include "board/layout.hpp"

#include <algorithm>

#include "boot/memory_map.hpp"
#include "host/elf_file.hpp"
#include "host/loader_header.hpp"
#include "lzma/lzma_model.hpp"

namespace board {
namespace {

// Whether the linked loader's bytes from startup to image_end are the image.
bool holds_image(const host::file_image& linked_loader, const loader_layout& l,
                 std::span<const std::uint8_t> image) {
    // A stream_start equal to image_end passes and gives an empty stream.
    if (l.image_end - l.startup != image.size() || l.stream_start - l.startup > image.size())
        return false;
    std::vector<std::uint8_t> linked(image.size());
    for (const host::elf_segment& s : host::read_executable(linked_loader).segments) {
        for (std::uint32_t i = 0; i < s.bytes.size(); ++i) {
            // Bytes below startup wrap to a huge offset and are skipped, like those past the end.
            // Gaps between segments stay 0 and must be 0 in the image too.
            const std::uint32_t offset = s.vaddr + i - l.startup;
            if (offset < linked.size()) linked[offset] = s.bytes[i];
        }
    }
    return std::ranges::equal(linked, image);
}

}  // namespace

loader_layout read_layout(const host::file_image& linked_loader, const std::string& image_name,
                          std::span<const std::uint8_t> image) {
    const auto symbols = host::read_symbols(linked_loader);
    const auto get = [&](const std::string& name) {
        if (!symbols.contains(name))
            throw host::tool_error(linked_loader.name + ": symbol " + name + " is missing");
        return symbols.at(name);
    };
    loader_layout l{.startup = get("startup"),
                    .run_loader = get("run_loader"),
                    .stream_start = get("stream_start"),
                    .image_end = get("image_end"),
                    .static_data_start = get("static_data_start"),
                    .static_data_end = get("static_data_end"),
                    .stack_top = get("stack_top"),
                    .probability_table = get("probability_table")};
    if (!holds_image(linked_loader, l, image))
        throw host::tool_error(linked_loader.name + ": not the linked loader of " + image_name +
                               " (their bytes differ)");

    // A loader that refuses the header writes neither kernel nor table.
    l.kernel_end = memory_map::kernel_address;
    l.table_end = l.probability_table;
    const auto stream = image.subspan(l.stream_start - l.startup);
    // Recorded even if the header is then refused.
    if (!stream.empty()) l.properties = stream[0];
    if (const auto header = host::read_loader_header(stream)) {
        l.unpacked_size = header->unpacked_size;
        // A size that is not allowed is still reported in unpacked_size, but both regions stay
        // empty. The table's size depends on the sum lc + lp: lc 3 and lp 0 pass 3.
        if (memory_map::kernel_size_allowed(l.unpacked_size)) {
            l.kernel_end += l.unpacked_size;
            l.table_end += lzma_model::table_bytes(header->setup.lc + header->setup.lp);
        }
    }
    return l;
}

}  // namespace board
