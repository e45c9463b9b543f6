// --stream links a ready stream as it is, also one the loader will not decode (the loader's
// own refusals are tested with such images), and warns what the loader will do with it.
#include "tests/image/built_image.hpp"

#include <gtest/gtest.h>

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

const stream_case stream_cases[] = {
    {"Properties225", stream_bytes(225, 100, 40),
     "properties byte 225 is 225 or more: the loader will refuse the stream properties"},
    {"Properties255", stream_bytes(255, 100, 40),
     "properties byte 255 is 225 or more: the loader will refuse the stream properties"},
    {"UnpackedSize0", stream_bytes(0x6D, 0, 40),
     "unpacked size 0 (the low 32 bits of the header's size) is not within 1 to 24772608: the "
     "loader will refuse the size"},
    {"UnpackedSizeAboveKernelLimit", stream_bytes(0x6D, 24772609, 40),
     "unpacked size 24772609 (the low 32 bits of the header's size) is not within 1 to 24772608: "
     "the loader will refuse the size"},
    {"Empty", {}, "the stream is 0 bytes, shorter than its 13-byte header: the loader will stop with a data error"},
    {"TwelveBytes", stream_bytes(0x6D, 100, 12),
     "the stream is 12 bytes, shorter than its 13-byte header: the loader will stop with a data error"},
    {"ThirteenBytes", stream_bytes(0x6D, 100, 13),
     "the stream is 13 bytes, shorter than 18 (header and the range decoder's first 5 bytes): the "
     "loader will stop with a data error"},
    {"SeventeenBytes", stream_bytes(0x6D, 100, 17), "the stream is 17 bytes, shorter than 18"},
    {"EighteenBytes", stream_bytes(0x6D, 100, 18), nullptr},
    {"Properties224", stream_bytes(224, 100, 40), nullptr},
    {"UnpackedSizeAtKernelLimit", stream_bytes(0x6D, 24772608, 40), nullptr},
    // The loader reads only the size's low half.
    {"HighHalfOfSizeSet", stream_bytes(0x6D, (uint64_t{1} << 32) | 100, 40), nullptr},
};

class StreamInput : public testing::TestWithParam<stream_case> {};

TEST_P(StreamInput, IsLinkedAsItIsWithTheLoadersVerdict) {
    const stream_case& c = GetParam();
    scratch dir;
    const auto stream = dir / "in.stream";
    const auto out = dir / "out.elf";
    const auto loader_elf = dir / "loader.elf";
    write_bytes(stream, c.stream);
    const run_result r = dir.run_mkimage({"--stream", stream.string(), "--output", out.string(),
                                          "--loader-elf", loader_elf.string(), "--loader-object",
                                          fixture_loader().string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    if (c.warning)
        EXPECT_NE(r.err.find(std::string("warning: stream '") + stream.string() + "': " + c.warning),
                  std::string::npos)
            << r.err;
    else
        EXPECT_EQ(r.err, "");

    // The stream's bytes are the image's last bytes, from the stream start.
    const elf_file boot = read_elf(out);
    const uint32_t stream_start = read_elf(loader_elf).symbol_value("stream_start").value();
    const auto image = std::span<const uint8_t>(boot.bytes).subspan(0x1000, boot.programs.at(0).filesz);
    ASSERT_EQ(image.size(), stream_start - 0x81800000u + c.stream.size());
    EXPECT_TRUE(std::equal(c.stream.begin(), c.stream.end(), image.end() - c.stream.size()));
}

INSTANTIATE_TEST_SUITE_P(Cases, StreamInput, testing::ValuesIn(stream_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace image_test
