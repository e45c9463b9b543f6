// Bad input: every problem ends in a tool_error that names the file and the problem.
#include <gtest/gtest.h>

#include <functional>

#include "host/byte_order.hpp"
#include "tests/board/fixtures.hpp"

using namespace board_test;

namespace {

std::vector<std::uint8_t> good_image() {
    return make_elf(load_address,
                    {{load_address, read_bytes(target_path("tests/board/console.bin"))}});
}

struct bad_input {
    const char* name;
    std::function<void(std::vector<std::uint8_t>&)> spoil;
    const char* problem;
};
void PrintTo(const bad_input& c, std::ostream* out) { *out << c.name; }

std::string failure_of(const board::options& o) {
    try {
        board::run(o);
    } catch (const host::tool_error& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace

class BoardBadImage : public ::testing::TestWithParam<bad_input> {};

TEST_P(BoardBadImage, IsRefusedWithTheFileNameAndTheProblem) {
    board::options o;
    o.image = {"spoiled.elf", good_image()};
    GetParam().spoil(o.image.bytes);
    const std::string message = failure_of(o);
    EXPECT_EQ(message.rfind("spoiled.elf: ", 0), 0u) << message;
    EXPECT_NE(message.find(GetParam().problem), std::string::npos) << message;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardBadImage,
    ::testing::Values(
        bad_input{"Empty", [](auto& b) { b.clear(); }, "not an ELF file"},
        bad_input{"NotElf", [](auto& b) { b[1] = 'X'; }, "not an ELF file"},
        bad_input{"TruncatedHeader", [](auto& b) { b.resize(40); },
                  "truncated file: the ELF header"},
        bad_input{"TruncatedProgramHeaders",
                  [](auto& b) {
                      host::store_be32(b, 28, 0xFF0);
                      b.resize(0x1000);
                  },
                  "truncated file: the program header table"},
        bad_input{"TruncatedSegment", [](auto& b) { b.resize(0x1010); },
                  "truncated file: a PT_LOAD segment"},
        bad_input{"Class64", [](auto& b) { b[4] = 2; }, "not a 32-bit ELF file"},
        bad_input{"LittleEndian", [](auto& b) { b[5] = 1; }, "not a big-endian ELF file"},
        bad_input{"NotMips", [](auto& b) { b[19] = 3; }, "not a MIPS ELF file"},
        bad_input{"NoLoadSegment", [](auto& b) { host::store_be32(b, 52, 4); },
                  "no PT_LOAD segment"},
        bad_input{"SegmentOutsideRam",
                  [](auto& b) {
                      host::store_be32(b, 52 + 8, 0x83FFFFF0u);
                      host::store_be32(b, 24, 0x83FFFFF0u);
                  },
                  "lies outside RAM"},
        bad_input{"SegmentNotInKseg0", [](auto& b) { host::store_be32(b, 52 + 8, 0xA0060000u); },
                  "is not a KSEG0 address"},
        bad_input{"EntryOutsideSegments", [](auto& b) { host::store_be32(b, 24, 0x80070000u); },
                  "lies outside every segment"}));

TEST(BoardBadInput, SymbolsWithoutALoaderSymbolAreRefused) {
    auto o = boot("console");
    o.symbols = program_symbols("console");
    EXPECT_NE(failure_of(o).find("symbol startup is missing"), std::string::npos);
}

TEST(BoardBadInput, SymbolsOfAnotherImageAreRefusedNamingBothFiles) {
    const auto linked = read_bytes(target_path("tests/board/fake_loader.bin"));
    auto other_stream = linked, longer = linked;
    other_stream.back() ^= 1;
    longer.push_back(0);
    for (const auto& bytes : {other_stream, longer}) {
        board::options o;
        o.image = {"other.elf", make_elf(load_address, {{load_address, bytes}})};
        o.symbols = program_symbols("fake_loader");
        EXPECT_NE(failure_of(o).find("fake_loader.elf: not the linked loader of other.elf"),
                  std::string::npos);
    }
}

TEST(BoardBadInput, EnterNeedsOneWordAlignedKseg0Segment) {
    auto o = boot("console");
    o.enter = 0x80100002u;
    EXPECT_NE(failure_of(o).find("not word-aligned"), std::string::npos);
    o.enter = 0xA0100000u;
    EXPECT_NE(failure_of(o).find("not a KSEG0 address"), std::string::npos);
    const auto code = read_bytes(target_path("tests/board/console.bin"));
    o.image.bytes = make_elf(load_address, {{load_address, code}, {0x80100000u, code}});
    o.enter = 0x80200000u;
    EXPECT_NE(failure_of(o).find("exactly one PT_LOAD segment"), std::string::npos);
}

TEST(BoardBadInput, RamSizeMustBeWholePages) {
    auto o = boot("console");
    o.ram_bytes = 4097;
    EXPECT_NE(failure_of(o).find("--ram 4097"), std::string::npos);
}

TEST(BoardImage, SegmentsAreZeroFilledUpToTheirMemorySize) {
    board::options o;
    const auto code = read_bytes(target_path("tests/board/console.bin"));
    o.image = {"two.elf",
               make_elf(load_address, {{load_address, code}, {0x80100000u, {1, 2, 3}, 64}})};
    const auto r = board::run(o);
    EXPECT_EQ(r.console, std::string("Hi\x8a\n\r"));
    EXPECT_EQ(r.word(0x80100000u), 0x01020300u);
    EXPECT_EQ(r.word(0x8010003Cu), 0u);
    EXPECT_EQ(r.word(0x80100040u), board::power_on_fill);
}
