#include "tests/image/lzma_check.hpp"

#include <stdexcept>

namespace image_test {
namespace {

struct coder {
    lzma_stream strm = LZMA_STREAM_INIT;
    ~coder() { lzma_end(&strm); }
};

decode_result run_decoder(lzma_stream& strm, std::span<const uint8_t> in, size_t expected_out) {
    decode_result r{LZMA_OK, std::vector<uint8_t>(expected_out + 64), 0};
    strm.next_in = in.data();
    strm.avail_in = in.size();
    strm.next_out = r.out.data();
    strm.avail_out = r.out.size();
    while (r.ret == LZMA_OK) {
        r.ret = lzma_code(&strm, LZMA_FINISH);
        if (r.ret == LZMA_OK && strm.avail_out == 0) break;
    }
    r.out.resize(r.out.size() - strm.avail_out);
    r.consumed = strm.total_in;
    return r;
}

uint64_t header_size_field(std::span<const uint8_t> stream) {
    uint64_t v = 0;
    for (int i = 12; i >= 5; --i) v = v << 8 | stream[i];
    return v;
}

}  // namespace

decode_result decode_lzma_alone(std::span<const uint8_t> stream) {
    coder c;
    if (lzma_alone_decoder(&c.strm, UINT64_MAX) != LZMA_OK)
        throw std::runtime_error("lzma_alone_decoder failed");
    return run_decoder(c.strm, stream, stream.size() >= 13 ? header_size_field(stream) : 0);
}

decode_result decode_raw_without_end_marker(std::span<const uint8_t> stream) {
    if (stream.size() < 13) throw std::runtime_error("stream shorter than its header");
    lzma_options_lzma opt{};
    const uint8_t props = stream[0];
    opt.lc = props % 9;
    opt.lp = props % 45 / 9;
    opt.pb = props / 45;
    opt.dict_size = uint32_t{stream[1]} | uint32_t{stream[2]} << 8 | uint32_t{stream[3]} << 16 |
                    uint32_t{stream[4]} << 24;
    opt.ext_flags = 0;  // an end marker is a data error
    const uint64_t size = header_size_field(stream);
    lzma_set_ext_size(opt, size);
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};
    coder c;
    if (lzma_raw_decoder(&c.strm, filters) != LZMA_OK)
        throw std::runtime_error("lzma_raw_decoder refuses the header's settings");
    return run_decoder(c.strm, stream.subspan(13), size);
}

std::vector<uint8_t> encode_with_end_marker(std::span<const uint8_t> data) {
    lzma_options_lzma opt{};
    lzma_lzma_preset(&opt, 6);
    coder c;
    if (lzma_alone_encoder(&c.strm, &opt) != LZMA_OK)
        throw std::runtime_error("lzma_alone_encoder failed");
    std::vector<uint8_t> out(data.size() + data.size() / 2 + 1024);
    c.strm.next_in = data.data();
    c.strm.avail_in = data.size();
    c.strm.next_out = out.data();
    c.strm.avail_out = out.size();
    lzma_ret r = LZMA_OK;
    while (r == LZMA_OK) r = lzma_code(&c.strm, LZMA_FINISH);
    if (r != LZMA_STREAM_END) throw std::runtime_error("lzma_alone_encoder: compression failed");
    out.resize(c.strm.total_out);
    // The alone encoder writes an unknown size; give the header the exact one, as ours has.
    for (int i = 0; i < 8; ++i) out[5 + i] = static_cast<uint8_t>(uint64_t{data.size()} >> (8 * i));
    return out;
}

}  // namespace image_test
