// The summary that lumaret-mkimage prints after a build: sizes, stream properties and the
// link-time addresses of the memory map.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>

#include "image/image_limits.hpp"
#include "image/loader_link.hpp"
#include "image/stream_header.hpp"

namespace mkimage {

struct build_summary {
    std::optional<std::filesystem::path> kernel;  // the compressed kernel, or
    std::optional<std::filesystem::path> stream;  // the stream linked as it is
    uint64_t kernel_size = 0;
    uint64_t stream_size = 0;
    std::optional<header_fields> header;      // nullopt for a stream shorter than its header
    std::optional<literal_settings> literal;  // unless the loader refuses the properties
    std::optional<double> compression_seconds;
    uint32_t image_size = 0;
    image_layout layout{};
    memory_need need{};
    std::filesystem::path output;
    uint32_t output_size = 0;
    std::optional<std::filesystem::path> loader_elf;
};

void print_summary(std::ostream& out, const build_summary& s);

}  // namespace mkimage
