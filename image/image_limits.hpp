// The limits of a conforming image that the loader relies on and never tests: the builder
// refuses an input or an image that breaks one, with a message that names the input and the
// limit.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "image/kernel_compressor.hpp"
#include "image/loader_link.hpp"
#include "image/stream_header.hpp"

namespace mkimage {

// lc, lp, pb within a properties byte's ranges and lc + lp within liblzma's encoder.
void check_literal_settings(const literal_settings& s);
void check_dictionary_size(uint32_t dictionary_size);

// A memory image, not an ELF file, of 1 to kernel_size_limit bytes.
void check_kernel(const std::filesystem::path& kernel, std::span<const uint8_t> bytes);

// The start-up's copy, image size rounded up to the static data alignment, must end at or
// below the link address when it starts from the load address. `input` names the file the
// image was made from.
void check_image_size(const std::string& input, uint64_t image_size);

// Where the image's use of memory ends: the end of probability_table for the stream's lc + lp,
// or the stack top when the loader will refuse the stream's properties and build no table.
struct memory_need {
    std::optional<uint32_t> table_bytes;
    uint32_t end;        // KSEG0 address one past the last byte used
    uint64_t ram_bytes;  // RAM from physical 0 that this takes
};
memory_need memory_needed(const image_layout& layout, std::optional<uint32_t> lc_plus_lp);

// The board's RAM (bytes from physical 0) must reach the end of the memory the image uses.
void check_ram(const memory_need& need, uint64_t ram_bytes);

}  // namespace mkimage
