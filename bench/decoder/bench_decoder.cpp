// Throughput of the loader's decoder (host build) against liblzma's decoder, in one run, on
// one stream: the MIPS libraries of the cross toolchain's sysroot, concatenated, compressed
// here by liblzma as the image build does (lc 1, lp 2, pb 2, 8 MiB dictionary, no end
// marker). Each decoder decodes into memory; the median of several runs is printed.
#include <lzma.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "lzma/lzma_decode.hpp"
#include "lzma/lzma_model.hpp"
#include "tests/lzma/liblzma_reference.hpp"
#include "tests/lzma/test_corpus.hpp"

namespace {

constexpr uint32_t lc = 1;
constexpr uint32_t lp = 2;
constexpr uint32_t pb = 2;
constexpr uint32_t dictionary_size = 8u << 20;
// Size of the classic .lzma header: one properties byte, four of dictionary size, eight of
// unpacked size. Both decoders start behind it and get their settings from the constants above.
constexpr size_t header_bytes = 13;

using clock_type = std::chrono::steady_clock;

double seconds_since(clock_type::time_point start) {
    return std::chrono::duration<double>(clock_type::now() - start).count();
}

// One decode by the loader's decoder; the model's storage is reused as the loader's is fixed.
double time_loader(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out,
                   std::vector<uint32_t>& table) {
    // The table must have the cells that run() allocates for lc + lp; a change to either constant
    // reaches the encoder, both decoders and the table together.
    decoder_setup_record setup{lc, lp, pb, table.data()};
    const auto start = clock_type::now();
    const decode_result r =
        lzma_decode(setup, stream.data() + header_bytes, stream.data() + stream.size(), out.data(),
                    static_cast<uint32_t>(out.size()));
    // The clock is read before the result is checked, so error handling stays out of the figure.
    const double t = seconds_since(start);
    if (r != decode_result::success) {
        throw std::runtime_error("lzma_decode reported the data error");
    }
    return t;
}

// One decode by liblzma's raw LZMA1 decoder, set up and torn down inside the timing.
double time_liblzma(const std::vector<uint8_t>& stream, std::vector<uint8_t>& out) {
    const auto start = clock_type::now();
    lzma_options_lzma options{};
    options.lc = lc;
    options.lp = lp;
    options.pb = pb;
    options.dict_size = dictionary_size;
    // Without the flag that allows an end marker, the decoder relies on the exact unpacked size
    // set next, which suits a stream encoded without one.
    options.ext_flags = 0;
    lzma_set_ext_size(options, static_cast<uint64_t>(out.size()));
    // liblzma walks the filter chain until it meets LZMA_VLI_UNKNOWN, so that last entry is
    // required.
    const lzma_filter filters[] = {{LZMA_FILTER_LZMA1EXT, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
    lzma_stream strm = LZMA_STREAM_INIT;
    if (lzma_raw_decoder(&strm, filters) != LZMA_OK) {
        throw std::runtime_error("liblzma refused the decoder options");
    }
    strm.next_in = stream.data() + header_bytes;
    strm.avail_in = stream.size() - header_bytes;
    strm.next_out = out.data();
    strm.avail_out = out.size();
    // One call is enough, because the whole input and room for the whole output are there from the
    // start.
    const lzma_ret ret = lzma_code(&strm, LZMA_FINISH);
    // avail_out counts down from the full size, so the difference is what was written.
    const size_t produced = out.size() - strm.avail_out;
    // The stream is released before the checks below, so a failed decode frees its memory as well.
    lzma_end(&strm);
    const double t = seconds_since(start);
    // Both conditions are needed: the decoder must report the end and must have filled the output
    // completely.
    if (ret != LZMA_STREAM_END || produced != out.size()) {
        throw std::runtime_error("liblzma decoding failed with code " +
                                 std::to_string(static_cast<int>(ret)));
    }
    return t;
}

// Takes a copy, so sorting leaves the caller's list in run order. Nine runs give the fifth
// smallest value; an even count gives the upper of the two middle ones, such as index 2 of four.
// The list must not be empty.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

int run(int runs) {
    const std::vector<uint8_t>& data = test_corpus::sysroot_libraries();
    std::printf("input: %s, %zu bytes\n", test_corpus::sysroot_libraries_dir.c_str(), data.size());
    const std::vector<uint8_t> stream =
        liblzma_reference::encode(data, {.lc = lc,
                                         .lp = lp,
                                         .pb = pb,
                                         .dictionary_size = dictionary_size,
                                         .preset = 6,
                                         .end_marker = false,
                                         .header_size = std::nullopt});
    std::printf("stream: %zu bytes (lc %u, lp %u, pb %u, dictionary %u MiB, no end marker)\n",
                stream.size(), lc, lp, pb, dictionary_size >> 20);

    // Filling the buffers here writes their pages before any timing, so the first run does not pay
    // for that.
    std::vector<uint8_t> ours(data.size(), 0);
    std::vector<uint8_t> theirs(data.size(), 0);
    std::vector<uint32_t> table(lzma_model::table_cells(lc + lp));
    std::vector<double> ours_t;
    std::vector<double> theirs_t;
    // The decoders take turns, so a slow change in the machine's speed affects both alike.
    for (int i = 0; i < runs; ++i) {
        ours_t.push_back(time_loader(stream, ours, table));
        theirs_t.push_back(time_liblzma(stream, theirs));
    }
    // Compared once, outside the timing. The buffers hold the last run's output; earlier runs were
    // checked only by what the decoders reported.
    if (ours != data || theirs != data) {
        throw std::runtime_error("a decoder's output differs from the input");
    }
    const double ours_s = median(ours_t);
    const double theirs_s = median(theirs_t);
    // Throughput is counted in unpacked bytes, not in bytes of the stream.
    const double mib = static_cast<double>(data.size()) / (1024.0 * 1024.0);
    std::printf("lzma_decode: %8.2f MiB/s  (median of %d: %.4f s)\n", mib / ours_s, runs, ours_s);
    std::printf("liblzma:     %8.2f MiB/s  (median of %d: %.4f s)\n", mib / theirs_s, runs,
                theirs_s);
    // The ratio puts liblzma's time on top, so above 1 means that lzma_decode is faster: 0.50 s
    // against 0.40 s gives 1.250. The last line printed has the same sense, but uses medians.
    std::printf("fastest runs: lzma_decode %.4f s, liblzma %.4f s (ratio %.3f)\n",
                *std::min_element(ours_t.begin(), ours_t.end()),
                *std::min_element(theirs_t.begin(), theirs_t.end()),
                *std::min_element(theirs_t.begin(), theirs_t.end()) /
                    *std::min_element(ours_t.begin(), ours_t.end()));
    std::printf("ratio lzma_decode / liblzma: %.3f\n", theirs_s / ours_s);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 9;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::printf(
                "usage: lumaret-bench-decoder [--runs N]\n"
                "Decodes the sysroot's MIPS libraries, compressed by liblzma, with the\n"
                "loader's decoder and with liblzma's; prints both throughputs (median of\n"
                "N runs, default 9) and their ratio.\n");
            return 0;
        }
        if (arg == "--runs" && i + 1 < argc) {
            // A value of 0, a negative one or text that atoi reads as 0 becomes one run, which
            // keeps median() from getting an empty list. A final --runs with no value lands in the
            // branch below and exits with 2.
            runs = std::max(1, std::atoi(argv[++i]));
        } else {
            std::fprintf(stderr, "lumaret-bench-decoder: unknown argument '%s' (try --help)\n",
                         argv[i]);
            return 2;
        }
    }
    try {
        return run(runs);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumaret-bench-decoder: %s\n", e.what());
        return 1;
    }
}
