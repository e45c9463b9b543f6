// The link of the loader's objects with a compressed kernel stream at the link address, and
// the raw loader image taken from it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "host/file_io.hpp"

namespace mkimage {

struct link_inputs {
    std::filesystem::path loader_object;  // all loader objects as one relocatable object
    std::filesystem::path linker_script;
    std::string cross_prefix;  // e.g. "mips-linux-gnu-"
};

// The link-time addresses that the loader's code holds as constants.
struct image_layout {
    uint32_t stream_start;
    uint32_t image_end;
    uint32_t static_data_start;
    uint32_t stack_top;
    uint32_t probability_table;
};

struct linked_image {
    std::vector<uint8_t> raw;  // link address to image end
    image_layout layout;
    host::file_image loader_elf;  // the linked loader with its symbols
    std::string linker_messages;  // what ld printed on a successful link
};

// Links, and checks that the result has the raw loader image's order: startup at the
// link address, the stream as the last bytes. Throws tool_error.
linked_image link_loader(const link_inputs& inputs, std::span<const uint8_t> stream);

}  // namespace mkimage
