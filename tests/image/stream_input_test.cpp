// --stream links a ready stream as it is, also one the loader will not decode (the loader's
// own refusals are tested with such images), and warns what the loader will do with it.
#include <gtest/gtest.h>

#include "tests/image/built_image.hpp"

namespace image_test {
namespace {

// A stream of `total` bytes: the 13-byte header (as much of it as fits), then zero bytes.
std::vector<uint8_t> stream_bytes(uint8_t properties, uint64_t unpacked_size, size_t total) {
    std::vector<uint8_t> header{properties, 0x00, 0x00, 0x80, 0x00};  // dictionary 8 MiB
    for (int i = 0; i < 8; ++i) header.push_back(static_cast<uint8_t>(unpacked_size >> (8 * i)));
    std::vector<uint8_t> s(total, 0);
    std::copy(header.begin(), header.begin() + std::min(total, header.size()), s.begin());
    return s;
}

struct stream_case {
    const char* name;
    std::vector<uint8_t> stream;
    const char* warning;  // nullptr: none
};

void PrintTo(const stream_case& c, std::ostream* os) { *os << c.name; }

constexpr const char* bad_properties = "halt with \"Incorrect LZMA stream properties!\"";
constexpr const char* bad_size = "halt with \"Incorrect kernel size!\"";
constexpr const char* data_error = "halt with \"data error!\"";

// Coded data of zeros decodes to zeros, for as long as it lasts.
const stream_case stream_cases[] = {
    {"Properties225", stream_bytes(225, 10, 40), bad_properties},
    {"Properties255", stream_bytes(255, 10, 40), bad_properties},
    {"Empty", {}, bad_properties},
    {"TwelveBytes", stream_bytes(0x6D, 10, 12), bad_properties},
    {"UnpackedSize0", stream_bytes(0x6D, 0, 40), bad_size},
    {"UnpackedSizeAboveKernelLimit", stream_bytes(0x6D, 24772609, 40), bad_size},
    {"ThirteenBytes", stream_bytes(0x6D, 10, 13), data_error},
    {"SeventeenBytes", stream_bytes(0x6D, 10, 17), data_error},
    {"CutInTheMiddle", stream_bytes(0x6D, 5000, 40), data_error},
    {"Whole", stream_bytes(0x6D, 5000, 1000), nullptr},
    {"Properties224", stream_bytes(224, 10, 40), nullptr},
    {"UnpackedSizeAtKernelLimit", stream_bytes(0x6D, 24772608, 1'000'000), nullptr},
    // The loader reads only the size's low half.
    {"HighHalfOfSizeSet", stream_bytes(0x6D, (uint64_t{1} << 32) | 10, 40), nullptr},
};

class StreamInput : public testing::TestWithParam<stream_case> {};

TEST_P(StreamInput, IsLinkedAsItIsWithTheLoadersVerdict) {
    const stream_case& c = GetParam();
    scratch dir;
    const auto stream = dir / "in.stream";
    const auto out = dir / "out.elf";
    const auto loader_elf = dir / "loader.elf";
    write_bytes(stream, c.stream);
    const run_result r =
        dir.run_mkimage({"--stream", stream.string(), "--output", out.string(), "--loader-elf",
                         loader_elf.string(), "--loader-object", fixture_loader().string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    if (c.warning) {
        EXPECT_NE(r.err.find("warning: stream '" + stream.string() + "': "), std::string::npos);
        EXPECT_NE(r.err.find(c.warning), std::string::npos) << r.err;
    } else {
        EXPECT_EQ(r.err, "");
    }

    // The stream's bytes are the image's last bytes, from the stream start.
    const elf_file boot = read_elf(out);
    const uint32_t stream_start = read_elf(loader_elf).symbol_value("stream_start").value();
    const auto image =
        std::span<const uint8_t>(boot.bytes).subspan(0x1000, boot.programs.at(0).filesz);
    ASSERT_EQ(image.size(), stream_start - 0x81800000u + c.stream.size());
    EXPECT_TRUE(std::equal(c.stream.begin(), c.stream.end(), image.end() - c.stream.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamInput, testing::ValuesIn(stream_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace image_test
