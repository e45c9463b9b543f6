/*
 * Builds and reads .lzma streams by pairing a 13-byte header, handled here by hand, with liblzma's
 * raw LZMA1 coders. Both encoders and the decoder set up an lzma_stream and hand it to run(),
 * which drives it to its end, grows the output as needed and releases it on success and failure
 * alike. encode_alone() is the exception for the header, which liblzma writes itself. Failures
 * surface as exceptions.
 */
#include "tests/lzma/liblzma_reference.hpp"

#include <lzma.h>

#include <stdexcept>
#include <string>

namespace liblzma_reference {

namespace {

constexpr size_t header_bytes = 13;

// Runs a raw filter chain over input to the end, collecting all output.
std::vector<uint8_t> run(lzma_stream& strm, std::span<const uint8_t> input, size_t size_hint,
                         const char* what) {
    // The extra 64 bytes keep the buffer non-empty for a hint of 0; doubling an empty buffer would
    // leave it empty and the loop without room.
    std::vector<uint8_t> out(size_hint + 64);
    strm.next_in = input.data();
    strm.avail_in = input.size();
    size_t done = 0;
    for (;;) {
        if (done == out.size()) {
            out.resize(out.size() * 2);
        }
        // Set anew on each round, because resize() may have moved the buffer.
        strm.next_out = out.data() + done;
        strm.avail_out = out.size() - done;
        const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
        done = out.size() - strm.avail_out;
        if (ret == LZMA_STREAM_END) {
            break;
        }
        if (ret != LZMA_OK) {
            lzma_end(&strm);
            throw std::runtime_error(std::string("liblzma ") + what + " failed with code " +
                                     std::to_string(static_cast<int>(ret)));
        }
        // Still LZMA_OK with all input taken and output room left means that another call could
        // make no progress, so the loop ends here instead of spinning.
        if (strm.avail_in == 0 && strm.avail_out != 0) {
            lzma_end(&strm);
            throw std::runtime_error(std::string("liblzma ") + what + ": input ended early");
        }
    }
    lzma_end(&strm);
    out.resize(done);
    return out;
}

}  // namespace

std::vector<uint8_t> encode(std::span<const uint8_t> data, const encode_options& options) {
    lzma_options_lzma lzma_options;
    // The preset fills every field and so must come first; the caller's values then replace some.
    // It returns true on failure.
    if (lzma_lzma_preset(&lzma_options, options.preset)) {
        throw std::runtime_error("liblzma: unsupported preset " + std::to_string(options.preset));
    }
    lzma_options.lc = options.lc;
    lzma_options.lp = options.lp;
    lzma_options.pb = options.pb;
    lzma_options.dict_size = options.dictionary_size;
    lzma_options.ext_flags = 0;
    // With a known size and no flag set, the extended encoder leaves out the end marker. The plain
    // LZMA1 encoder ignores both fields.
    lzma_set_ext_size(lzma_options, static_cast<uint64_t>(data.size()));
    const lzma_filter filters[] = {
        {options.end_marker ? LZMA_FILTER_LZMA1 : LZMA_FILTER_LZMA1EXT, &lzma_options},
        {LZMA_VLI_UNKNOWN, nullptr},
    };
    lzma_stream strm = LZMA_STREAM_INIT;
    const lzma_ret ret = lzma_raw_encoder(&strm, filters);
    if (ret != LZMA_OK) {
        throw std::runtime_error("liblzma raw encoder refused lc " + std::to_string(options.lc) +
                                 " lp " + std::to_string(options.lp) + " pb " +
                                 std::to_string(options.pb) + ": code " +
                                 std::to_string(static_cast<int>(ret)));
    }
    const std::vector<uint8_t> coded = run(strm, data, data.size() / 2 + 1024, "encoder");

    std::vector<uint8_t> stream;
    stream.reserve(header_bytes + coded.size());
    // Packs the three values into one byte: lc 3, lp 0, pb 2 give (2 * 5 + 0) * 9 + 3 = 93, or
    // 0x5D.
    stream.push_back(static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc));
    // Little-endian, lowest byte first: 1 << 20 is written as 00 00 10 00.
    for (int i = 0; i < 4; ++i) {
        stream.push_back(static_cast<uint8_t>(options.dictionary_size >> (8 * i)));
    }
    // An override changes this field only; the coded data still holds the true number of bytes.
    const uint64_t size = options.header_size.value_or(data.size());
    for (int i = 0; i < 8; ++i) {
        stream.push_back(static_cast<uint8_t>(size >> (8 * i)));
    }
    stream.insert(stream.end(), coded.begin(), coded.end());
    return stream;
}

std::vector<uint8_t> encode_alone(std::span<const uint8_t> data, uint32_t preset) {
    lzma_options_lzma lzma_options;
    if (lzma_lzma_preset(&lzma_options, preset)) {
        throw std::runtime_error("liblzma: unsupported preset " + std::to_string(preset));
    }
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_alone_encoder(&strm, &lzma_options) != LZMA_OK) {
        throw std::runtime_error("liblzma: lzma_alone_encoder refused its options");
    }
    return run(strm, data, data.size() / 2 + 1024, "alone encoder");
}

std::vector<uint8_t> decode(std::span<const uint8_t> stream) {
    if (stream.size() < header_bytes) {
        throw std::runtime_error("liblzma decode: stream shorter than its 13-byte header");
    }
    uint32_t properties = stream[0];
    lzma_options_lzma lzma_options{};
    // Undoes the packing: 93 / 45 gives pb 2 with 3 left over, then 3 / 9 gives lp 0 and 3 % 9
    // gives lc 3.
    lzma_options.pb = properties / 45;
    properties %= 45;
    lzma_options.lp = properties / 9;
    lzma_options.lc = properties % 9;
    // The header's own dictionary size is not used; a fixed 1 GiB stands in for it, so a small
    // value there does not limit match distances.
    lzma_options.dict_size = 1u << 30;
    uint64_t size = 0;
    for (int i = 0; i < 8; ++i) {
        size |= static_cast<uint64_t>(stream[5 + i]) << (8 * i);
    }
    lzma_options.ext_flags = LZMA_LZMA1EXT_ALLOW_EOPM;
    lzma_set_ext_size(lzma_options, size);
    const lzma_filter filters[] = {
        {LZMA_FILTER_LZMA1EXT, &lzma_options},
        {LZMA_VLI_UNKNOWN, nullptr},
    };
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&strm, filters) != LZMA_OK) {
        throw std::runtime_error("liblzma raw decoder refused the stream's properties");
    }
    // The unknown size cannot serve as a hint, since adding 64 to it would wrap around. Four times
    // the stream is a first guess that run() doubles when it is too small.
    const size_t hint = size == UINT64_MAX ? stream.size() * 4 : static_cast<size_t>(size);
    return run(strm, stream.subspan(header_bytes), hint, "decoder");
}

}  // namespace liblzma_reference
