#include "image/kernel_compressor.hpp"

#include <lzma.h>

#include <algorithm>
#include <string>

#include "host/tool_error.hpp"

namespace mkimage {
namespace {

// Strongest preset: the image is built once and decoded on a slow core.
constexpr uint32_t encoder_preset = 9 | LZMA_PRESET_EXTREME;
// Kernel bytes handed to the encoder per call, so that progress can be shown.
constexpr size_t input_chunk = 256 * 1024;
constexpr size_t output_chunk = 1024 * 1024;

std::string lzma_error_text(lzma_ret r) {
    switch (r) {
        case LZMA_MEM_ERROR: return "out of memory";
        case LZMA_OPTIONS_ERROR: return "options not supported";
        case LZMA_PROG_ERROR: return "invalid arguments";
        case LZMA_DATA_ERROR: return "data error";
        case LZMA_BUF_ERROR: return "no progress possible";
        default: return "error code " + std::to_string(static_cast<int>(r));
    }
}

// lzma_stream with its end tied to the scope.
struct encoder {
    lzma_stream strm = LZMA_STREAM_INIT;
    ~encoder() { lzma_end(&strm); }
};

}  // namespace

std::vector<uint8_t> compress_kernel(std::span<const uint8_t> kernel,
                                     const compression_settings& settings,
                                     const progress_callback& progress) {
    lzma_options_lzma options{};
    if (lzma_lzma_preset(&options, encoder_preset))
        throw host::tool_error("liblzma: the compression preset is not supported");
    options.lc = settings.literal.lc;
    options.lp = settings.literal.lp;
    options.pb = settings.literal.pb;
    options.dict_size = settings.dictionary_size;
    // Exact size known, no end marker.
    options.ext_flags = 0;
    lzma_set_ext_size(options, kernel.size());

    const lzma_filter filters[] = {
        {LZMA_FILTER_LZMA1EXT, &options},
        {LZMA_VLI_UNKNOWN, nullptr},
    };

    encoder enc;
    if (const lzma_ret r = lzma_raw_encoder(&enc.strm, filters); r != LZMA_OK)
        throw host::tool_error("liblzma: the LZMA1 encoder refuses lc " +
                               std::to_string(options.lc) + ", lp " + std::to_string(options.lp) +
                               ", pb " + std::to_string(options.pb) + ", dictionary size " +
                               std::to_string(options.dict_size) + ": " + lzma_error_text(r));

    std::vector<uint8_t> stream = encode_stream_header({
        properties_byte(settings.literal),
        settings.dictionary_size,
        kernel.size(),
    });

    size_t fed = 0;
    lzma_ret r = LZMA_OK;
    while (r != LZMA_STREAM_END) {
        if (enc.strm.avail_in == 0 && fed < kernel.size()) {
            const size_t n = std::min(input_chunk, kernel.size() - fed);
            enc.strm.next_in = kernel.data() + fed;
            enc.strm.avail_in = n;
            fed += n;
        }
        const lzma_action action = fed == kernel.size() ? LZMA_FINISH : LZMA_RUN;

        const size_t used = stream.size();
        stream.resize(used + output_chunk);
        enc.strm.next_out = stream.data() + used;
        enc.strm.avail_out = output_chunk;
        r = lzma_code(&enc.strm, action);
        stream.resize(stream.size() - enc.strm.avail_out);
        if (r != LZMA_OK && r != LZMA_STREAM_END)
            throw host::tool_error("liblzma: compression failed: " + lzma_error_text(r));
        if (progress) progress(enc.strm.total_in, kernel.size());
    }
    return stream;
}

}  // namespace mkimage
