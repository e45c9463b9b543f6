// What the loader makes of a stream's header: its own read_stream_header, run on the host.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "lzma/static_data.hpp"

namespace host {

struct loader_header {
    decoder_setup_record setup;  // without a table
    uint32_t unpacked_size;
    std::span<const uint8_t> coded_data;
};

// nullopt when the loader refuses the stream's properties.
std::optional<loader_header> read_loader_header(std::span<const uint8_t> stream);

}  // namespace host
