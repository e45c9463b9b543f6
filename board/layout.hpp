// The loader's memory regions as the board derives them from the linked loader's symbols and
// the stream header at stream_start.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "board/board.hpp"
#include "host/elf_file.hpp"

namespace board {

struct address_range {
    std::uint32_t begin = 0, end = 0;  // KSEG0, end exclusive
};

// `image` is the raw loader image (its first byte is `startup`).
loader_layout read_layout(const host::file_image& symbols, std::span<const std::uint8_t> image);

// Kernel region; link region with static data, stack and probability_table.
std::vector<address_range> allowed_writes(const loader_layout& l);

}  // namespace board
