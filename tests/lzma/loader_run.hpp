// Runs a .lzma stream through the loader's own path: the static data words set as the main
// routine sets them, read_stream_header, then lzma_decode into an output region of exactly
// unpacked_size bytes. Input and output lie against guard pages.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "lzma/lzma_decode.hpp"
#include "tests/lzma/guarded_buffer.hpp"

struct loader_run_options {
    guarded_buffer::placement input_placement = guarded_buffer::placement::against_end;
    guarded_buffer::placement output_placement = guarded_buffer::placement::against_end;
    // Every output byte before decoding (skipped for outputs above 64 MiB).
    uint8_t output_fill = 0xCC;
    // Every table cell before decoding, so that a cell the decoder fails to set shows.
    uint32_t table_fill = 0xDEADBEEF;
};

struct loader_run {
    bool header_accepted = false;
    decode_result result = decode_result::data_error;
    uint32_t unpacked_size = 0;
    std::unique_ptr<guarded_buffer> output;  // unpacked_size bytes; null if refused
    std::unique_ptr<guarded_buffer> input;
    std::vector<uint32_t> table;  // the model as decoding left it

    // The first n output bytes.
    std::vector<uint8_t> output_prefix(size_t n) const;
    std::vector<uint8_t> whole_output() const { return output_prefix(unpacked_size); }
    bool buffers_intact() const;
};

loader_run run_through_loader(std::span<const uint8_t> stream, const loader_run_options& = {});
