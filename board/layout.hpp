// The loader's memory regions as the board derives them from the linked loader's symbols and
// the stream header at stream_start.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "board/board.hpp"

namespace board {

// `image` is the raw loader image (its first byte is `startup`). Throws host::tool_error unless
// `linked_loader` holds that very image.
loader_layout read_layout(const host::file_image& linked_loader, const std::string& image_name,
                          std::span<const std::uint8_t> image);

}  // namespace board
