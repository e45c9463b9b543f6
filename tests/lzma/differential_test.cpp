// lzma_decode against liblzma's decoder, byte for byte, on streams that liblzma encodes:
// real machine code, text, zeros, random bytes and a mix; every lc/lp/pb that liblzma's
// encoder takes; with and without the end marker; from 1 byte to several MB.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/lzma/liblzma_reference.hpp"
#include "tests/lzma/loader_run.hpp"
#include "tests/lzma/test_corpus.hpp"

namespace {

using bytes = std::vector<uint8_t>;

// Decodes with both decoders and checks both against the original data.
void expect_same_as_liblzma(const bytes& data, const bytes& stream) {
    // liblzma decodes first, so a stream that does not even round-trip there fails before the
    // loader's decoder is blamed. An ASSERT here leaves only this helper; the calling test goes
    // on, for example to its next marker setting.
    const bytes reference = liblzma_reference::decode(stream);
    ASSERT_EQ(reference.size(), data.size());
    ASSERT_TRUE(reference == data) << "liblzma's round trip differs";
    const loader_run run = run_through_loader(stream);
    ASSERT_TRUE(run.header_accepted);
    ASSERT_EQ(run.result, decode_result::success);
    // The size is checked before the contents, because whole_output() takes its length from
    // unpacked_size.
    ASSERT_EQ(run.unpacked_size, data.size());
    // The vectors are compared inside EXPECT_TRUE rather than EXPECT_EQ, so a mismatch prints one
    // line and not megabytes of bytes.
    EXPECT_TRUE(run.whole_output() == reference) << "output differs from liblzma's";
    // A guard page catches an access only on the side the bytes touch at once. A short overrun
    // into the slack on the other side shows up only as a changed canary.
    EXPECT_TRUE(run.buffers_intact());
}

// --- Every lc/lp/pb, with and without the end marker --------------------------------------

struct model_case {
    uint32_t lc, lp, pb;
    bool end_marker;
};

// GoogleTest prints a failing parameter through this operator; without it the report would show
// the raw bytes of the struct.
std::ostream& operator<<(std::ostream& os, const model_case& c) {
    return os << "lc" << c.lc << "lp" << c.lp << "pb" << c.pb << (c.end_marker ? " marker" : "");
}

class EveryModel : public ::testing::TestWithParam<model_case> {};

TEST_P(EveryModel, MixedDataDecodesAsLiblzmaDecodes) {
    const model_case c = GetParam();
    // Static, so the 192 KiB are generated once and shared by every parameter set that runs in
    // this process.
    static const bytes data = test_corpus::mix(192 * 1024, 3);
    // The 1 MiB dictionary is larger than the data, so a match may reach back to any earlier byte.
    const bytes stream = liblzma_reference::encode(data, {.lc = c.lc,
                                                          .lp = c.lp,
                                                          .pb = c.pb,
                                                          .dictionary_size = 1u << 20,
                                                          .preset = 6,
                                                          .end_marker = c.end_marker});
    expect_same_as_liblzma(data, stream);
}

// Builds the full grid: 15 pairs of lc and lp with a sum of at most 4, times 5 values of pb, times
// 2 marker settings, which gives 150 cases.
std::vector<model_case> every_model() {
    std::vector<model_case> cases;
    for (uint32_t lc = 0; lc <= 4; ++lc) {
        // The bound is on the sum, not on lp alone: lc 0 goes with lp 0 to 4, lc 3 with lp 0 and
        // 1, lc 4 with lp 0 only.
        for (uint32_t lp = 0; lc + lp <= 4; ++lp) {
            for (uint32_t pb = 0; pb <= 4; ++pb) {
                for (const bool marker : {false, true}) {
                    cases.push_back({lc, lp, pb, marker});
                }
            }
        }
    }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Liblzma, EveryModel, ::testing::ValuesIn(every_model()),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores here and
                             // needs each name to be unique, so the printed form with its space
                             // cannot serve. An example is lc3lp0pb2_sized.
                             const model_case& c = info.param;
                             return "lc" + std::to_string(c.lc) + "lp" + std::to_string(c.lp) +
                                    "pb" + std::to_string(c.pb) +
                                    (c.end_marker ? "_marker" : "_sized");
                         });

// --- Data kinds and sizes -------------------------------------------------------------------

struct data_case {
    const char* name;
    // A generator instead of the data itself: the case list is built when the tests are
    // registered, while the bytes are made only inside the test that runs.
    bytes (*make)(size_t);
    size_t size;
};

std::ostream& operator<<(std::ostream& os, const data_case& c) {
    return os << c.name << " " << c.size;
}

// Takes the first bytes of the library corpus. The length is clamped, so a corpus shorter than the
// requested size gives all of it instead of reading past its end; the test name still shows the
// requested size.
bytes libraries_prefix(size_t size) {
    const bytes& all = test_corpus::sysroot_libraries();
    return bytes(all.begin(),
                 all.begin() + static_cast<std::ptrdiff_t>(std::min(size, all.size())));
}
bytes text(size_t size) { return test_corpus::text(size); }
bytes zeros(size_t size) { return test_corpus::zeros(size); }
// The size is passed as the second argument too, so the argument is fixed for a given case and
// differs from one size to the next.
bytes random(size_t size) { return test_corpus::random_bytes(size, size); }
bytes mix(size_t size) { return test_corpus::mix(size, size + 1); }

class DataKinds : public ::testing::TestWithParam<data_case> {};

TEST_P(DataKinds, WithAndWithoutEndMarker) {
    const data_case c = GetParam();
    const bytes data = c.make(c.size);
    for (const bool marker : {false, true}) {
        SCOPED_TRACE(marker ? "end marker" : "no end marker");
        // No dictionary size is given, so the default of 8 MiB applies; that is also the size of
        // the largest case below.
        const bytes stream = liblzma_reference::encode(
            data, {.lc = 3, .lp = 0, .pb = 2, .preset = 6, .end_marker = marker});
        expect_same_as_liblzma(data, stream);
    }
}

// Crosses 5 kinds with 8 sizes and adds 3 larger cases, 43 in all. The sizes run from a single
// byte, where no match is possible, past 64 KiB by one byte, to 1 MiB.
std::vector<data_case> data_cases() {
    std::vector<data_case> cases;
    const std::pair<const char*, bytes (*)(size_t)> kinds[] = {{"libraries", libraries_prefix},
                                                               {"text", text},
                                                               {"zeros", zeros},
                                                               {"random", random},
                                                               {"mix", mix}};
    for (const auto& [name, make] : kinds) {
        for (const size_t size : {size_t{1}, size_t{2}, size_t{3}, size_t{17}, size_t{300},
                                  size_t{4096}, size_t{65537}, size_t{1} << 20}) {
            cases.push_back({name, make, size});
        }
    }
    // These sizes do not occur in the loop above, which keeps the generated names unique.
    cases.push_back({"mix", mix, size_t{4} << 20});
    cases.push_back({"text", text, size_t{3} << 20});
    cases.push_back({"zeros", zeros, size_t{8} << 20});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Liblzma, DataKinds, ::testing::ValuesIn(data_cases()),
                         [](const auto& info) {
                             return std::string(info.param.name) + "_" +
                                    std::to_string(info.param.size);
                         });

// --- The whole sysroot, as a kernel-sized stream ---------------------------------------------

struct large_case {
    const char* name;
    uint32_t lc, lp, pb;
    bool end_marker;
};

std::ostream& operator<<(std::ostream& os, const large_case& c) { return os << c.name; }

class SysrootLibraries : public ::testing::TestWithParam<large_case> {};

TEST_P(SysrootLibraries, DecodeAsLiblzmaDecodes) {
    const large_case c = GetParam();
    // Held by reference, as the corpus is large and the test only reads it.
    const bytes& data = test_corpus::sysroot_libraries();
    const bytes stream = liblzma_reference::encode(data, {.lc = c.lc,
                                                          .lp = c.lp,
                                                          .pb = c.pb,
                                                          .dictionary_size = 1u << 23,
                                                          .preset = 6,
                                                          .end_marker = c.end_marker});
    expect_same_as_liblzma(data, stream);
}

// The names are written by hand and become the test names, so they must be changed together with
// the numbers beside them.
INSTANTIATE_TEST_SUITE_P(Liblzma, SysrootLibraries,
                         ::testing::Values(large_case{"lc1lp2pb2", 1, 2, 2, false},
                                           large_case{"lc3lp0pb2_marker", 3, 0, 2, true},
                                           large_case{"lc0lp2pb0", 0, 2, 0, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(WholeStream, WithoutEndMarkerEveryCodedByteIsNeeded) {
    // liblzma's streams end with the encoder's flush: the decoder needs them to the last byte.
    const bytes data = test_corpus::mix(300000, 9);
    const bytes stream = liblzma_reference::encode(data, {.lc = 1, .lp = 2, .pb = 2});
    // The uncut stream must succeed first; only then does the failure of the cut one point to the
    // missing byte.
    const loader_run whole = run_through_loader(stream);
    ASSERT_EQ(whole.result, decode_result::success);
    // The header is left alone and still states 300000 bytes, so the decoder cannot finish early
    // and has to ask for the byte that was cut.
    const loader_run cut = run_through_loader(bytes(stream.begin(), stream.end() - 1));
    EXPECT_EQ(cut.result, decode_result::data_error);
}

// --- End-marker streams under other sizes in the header ------------------------------------

TEST(EndMarkerStreams, TrueSizeLargerSizeAndUnknownSize) {
    const bytes data = test_corpus::mix(100000, 4);
    struct variant {
        const char* name;
        uint64_t header_size;
        // How many output bytes to compare, counting the part after the data that decoding must
        // leave alone. Zero skips that second comparison.
        size_t output;
    };
    // The coded data is the same in kind each time and only the header's size differs. For the
    // all-ones size the region is too large to be filled beforehand, so there is no fill pattern
    // to look for after the data.
    for (const variant v : {variant{"true size", data.size(), data.size()},
                            variant{"larger size", data.size() + 5000, data.size() + 5000},
                            variant{"all ones", UINT64_MAX, 0}}) {
        SCOPED_TRACE(v.name);
        const bytes stream =
            liblzma_reference::encode(data, {.end_marker = true, .header_size = v.header_size});
        const loader_run run = run_through_loader(stream, {.output_fill = 0x5A});
        ASSERT_EQ(run.result, decode_result::success);
        EXPECT_TRUE(run.output_prefix(data.size()) == data);
        // True only for the larger size: 100000 data bytes must be followed by 5000 bytes that
        // still hold the fill 0x5A, which proves that decoding stopped writing at the marker.
        if (v.output > data.size()) {
            EXPECT_EQ(run.output_prefix(v.output), [&] {
                bytes b = data;
                b.resize(v.output, 0x5A);
                return b;
            }());
        }
    }
}

TEST(EndMarkerStreams, LiblzmaAloneEncoderStream) {
    const bytes data = test_corpus::text(200000);
    const bytes stream = liblzma_reference::encode_alone(data, 6);
    // Byte 5 is the first of the size field, after one properties byte and four dictionary bytes.
    ASSERT_EQ(stream[5], 0xFF) << "lzma_alone_encoder writes the unknown size";
    EXPECT_EQ(liblzma_reference::decode(stream), data);
    const loader_run run = run_through_loader(stream);
    ASSERT_EQ(run.result, decode_result::success);
    // The loader keeps the size in 32 bits, where the all-ones value becomes 0xFFFFFFFF. The
    // output region is then almost 4 GiB, so the next check copies just the prefix and not
    // whole_output().
    EXPECT_EQ(run.unpacked_size, 0xFFFFFFFFu);
    EXPECT_TRUE(run.output_prefix(data.size()) == data);
}

}  // namespace
