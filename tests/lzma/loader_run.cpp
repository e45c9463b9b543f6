/*
 * Feeds a stream to the loader's header reader and decoder and gathers everything they leave
 * behind. The two communicate through global data words, so run_through_loader() resets those
 * first, lets the header reader fill them, and only then can size the output and the table.
 * Because of these globals, two runs must not overlap.
 */
#include "tests/lzma/loader_run.hpp"

#include <algorithm>
#include <cstring>

#include "lzma/lzma_model.hpp"
#include "lzma/static_data.hpp"
#include "lzma/stream_header.hpp"

namespace {
constexpr size_t fill_limit = size_t{64} << 20;
}

std::vector<uint8_t> loader_run::output_prefix(size_t n) const {
    if (!output) {
        return {};
    }
    n = std::min(n, output->size());
    return {output->begin(), output->begin() + n};
}

bool loader_run::buffers_intact() const {
    return (!input || input->intact()) && (!output || output->intact());
}

loader_run run_through_loader(std::span<const uint8_t> stream, const loader_run_options& options) {
    loader_run run;
    run.input = std::make_unique<guarded_buffer>(stream, options.input_placement);

    payload_cursor = run.input->begin();
    payload_remaining = static_cast<uint32_t>(stream.size());
    // Clears what an earlier run left, so no result depends on the order of the tests.
    decoder_setup = {};
    unpacked_size = 0;
    run.header_accepted = read_stream_header();
    run.unpacked_size = unpacked_size;
    if (!run.header_accepted) {
        return run;
    }

    run.output = std::make_unique<guarded_buffer>(unpacked_size, options.output_placement);
    if (run.output->size() <= fill_limit) {
        std::memset(run.output->data(), options.output_fill, run.output->size());
    }
    // The cell count depends on lc + lp, so the table can be made only after the header has been
    // read.
    run.table.assign(lzma_model::table_cells(decoder_setup.lc + decoder_setup.lp),
                     options.table_fill);
    decoder_setup.table_address = run.table.data();
    run.result = lzma_decode(decoder_setup, payload_cursor, payload_cursor + payload_remaining,
                             run.output->data(), unpacked_size);
    return run;
}
