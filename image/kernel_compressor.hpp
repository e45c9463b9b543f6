// The kernel as a compressed kernel stream: LZMA1 through liblzma's raw encoder, exact size,
// no end marker, behind the 13-byte header that this builder writes itself.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "image/stream_header.hpp"

namespace mkimage {

struct compression_settings {
    literal_settings literal{1, 2, 2};
    uint32_t dictionary_size = 8u << 20;
};

// liblzma's LZMA1 encoder takes lc + lp up to 4 only (the loader accepts up to 12).
inline constexpr uint32_t encoder_lc_plus_lp_max = 4;
// The dictionary sizes liblzma's encoder takes.
inline constexpr uint32_t encoder_dictionary_min = 4096;
inline constexpr uint32_t encoder_dictionary_max = 1536u << 20;

// Called now and then with the number of kernel bytes consumed so far.
using progress_callback = std::function<void(uint64_t done, uint64_t total)>;

// The whole stream, header first. Throws tool_error when liblzma refuses or fails.
std::vector<uint8_t> compress_kernel(std::span<const uint8_t> kernel,
                                     const compression_settings& settings,
                                     const progress_callback& progress = {});

}  // namespace mkimage
