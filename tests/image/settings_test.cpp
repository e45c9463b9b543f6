// The compression settings reach the stream header, and every accepted setting gives a stream
// that liblzma decodes to the kernel.
#include <gtest/gtest.h>

#include "tests/image/built_image.hpp"
#include "tests/image/lzma_check.hpp"

namespace image_test {
namespace {

struct settings_case {
    const char* name;
    uint32_t lc, lp, pb;
    uint32_t dictionary;  // 0: default
};

void PrintTo(const settings_case& c, std::ostream* os) { *os << c.name; }

// lc + lp is at most 4 in each row, the highest sum liblzma accepts, because the test hands every
// stream to liblzma too.
const settings_case settings_cases[] = {
    {"Defaults", 1, 2, 2, 0}, {"AllZero", 0, 0, 0, 0}, {"Lc4Pb4", 4, 0, 4, 0},
    {"Lp4", 0, 4, 0, 0},      {"Lc3Pb2", 3, 0, 2, 0},  {"SmallDictionary", 1, 2, 2, 65536},
};

class Settings : public testing::TestWithParam<settings_case> {};

TEST_P(Settings, ReachTheHeaderAndTheStreamDecodes) {
    const settings_case& c = GetParam();
    scratch dir;
    const auto kernel_path = dir / "kernel.bin";
    const auto out = dir / "out.elf";
    const auto loader_elf = dir / "loader.elf";
    const std::vector<uint8_t> kernel = test_kernel(20000, 11);
    write_bytes(kernel_path, kernel);
    std::vector<std::string> args{"--kernel",        kernel_path.string(),     "--output",
                                  out.string(),      "--loader-elf",           loader_elf.string(),
                                  "--loader-object", fixture_loader().string()};
    // Defaults passes none of these options, so the 1, 2, 2 of its row are what the tool must pick
    // by itself. AllZero does pass its three zeros, which keeps an explicit 0 apart from an option
    // left out.
    if (c.name != std::string("Defaults"))
        args.insert(args.end(), {"--lc", std::to_string(c.lc), "--lp", std::to_string(c.lp), "--pb",
                                 std::to_string(c.pb)});
    if (c.dictionary) args.insert(args.end(), {"--dict-size", std::to_string(c.dictionary)});
    const run_result r = dir.run_mkimage(args);
    ASSERT_EQ(r.exit_status, 0) << r.err;

    const elf_file boot = read_elf(out);
    const uint32_t stream_start = read_elf(loader_elf).symbol_value("stream_start").value();
    // The test counts on the first segment lying at file offset 0x1000 and address 0x81800000, and
    // on the stream running to that segment's end. The span only refers to boot.bytes, so boot
    // must outlive it.
    const auto stream = std::span<const uint8_t>(boot.bytes)
                            .subspan(0x1000 + stream_start - 0x81800000u,
                                     boot.programs.at(0).filesz - (stream_start - 0x81800000u));
    // For the defaults this is (2 * 5 + 2) * 9 + 1 = 109, or 0x6D.
    EXPECT_EQ(stream[0], (c.pb * 5 + c.lp) * 9 + c.lc);
    const uint32_t dictionary = c.dictionary ? c.dictionary : 8u << 20;
    // The top byte is widened before its shift, so that its high bit cannot land in the sign bit
    // of an int.
    EXPECT_EQ(stream[1] | stream[2] << 8 | stream[3] << 16 | uint32_t{stream[4]} << 24, dictionary);

    const decode_result alone = decode_lzma_alone(stream);
    EXPECT_EQ(alone.ret, LZMA_STREAM_END);
    EXPECT_EQ(alone.consumed, stream.size());
    EXPECT_TRUE(alone.out == kernel);
    const decode_result raw = decode_raw_without_end_marker(stream);
    EXPECT_EQ(raw.ret, LZMA_STREAM_END);
    // The raw count starts after the 13-byte header.
    EXPECT_EQ(raw.consumed, stream.size() - 13);

    // The table the summary reports follows lc + lp.
    const uint32_t table = 4 * (1846 + (768u << (c.lc + c.lp)));
    // For the defaults, lc + lp = 3 gives 4 * (1846 + 6144) = 31960. The opening parenthesis keeps
    // a longer number with the same ending from matching.
    EXPECT_NE(r.out.find("(" + std::to_string(table) + " bytes)"), std::string::npos) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cases, Settings, testing::ValuesIn(settings_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace image_test
