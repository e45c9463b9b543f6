// Boot images of the three kinds of image size, for the fixture loader and (once it has its
// start-up) the real one: the file read back field by field and by binutils, the stream
// decoded by liblzma, the link-time addresses checked against the memory map's rules.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <tuple>

#include "tests/image/built_image.hpp"
#include "tests/image/lzma_check.hpp"

namespace image_test {
namespace {

constexpr uint32_t load_address = 0x80060000;
constexpr uint32_t link_address = 0x81800000;

uint32_t round_up(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

// Whether the summary has a line "<label>   <value>...".
bool summary_line_starts(const std::string& summary, const std::string& label,
                         const std::string& value) {
    std::istringstream lines(summary);
    for (std::string line; std::getline(lines, line);) {
        if (!line.starts_with(label + " ")) continue;
        const size_t text = line.find_first_not_of(' ', label.size());
        if (text != std::string::npos && line.compare(text, value.size(), value) == 0) return true;
    }
    return false;
}

enum class loader_kind { fixture, real };
void PrintTo(loader_kind k, std::ostream* os) {
    *os << (k == loader_kind::fixture ? "fixture" : "loader.o");
}

std::filesystem::path loader_path(loader_kind k) {
    return k == loader_kind::fixture ? fixture_loader() : real_loader();
}

class BootImage : public testing::TestWithParam<std::tuple<loader_kind, size_kind>> {
protected:
    void SetUp() override {
        const auto [loader, kind] = GetParam();
        image = build_image_of_kind(dir, loader_path(loader), kind, 7);
    }

    uint32_t loader_symbol(const std::string& name) const {
        const auto v = image.loader.symbol_value(name);
        EXPECT_TRUE(v.has_value()) << "linked loader has no " << name;
        return v.value_or(0);
    }
    std::span<const uint8_t> segment() const {
        return std::span<const uint8_t>(image.boot.bytes).subspan(0x1000, image.image_size());
    }
    std::span<const uint8_t> stream() const {
        return segment().subspan(loader_symbol("stream_start") - link_address);
    }

    scratch dir;
    built_image image;
};

TEST_P(BootImage, ElfHeaderAndProgramHeaderHoldTheirFixedValues) {
    const elf_file& f = image.boot;
    const std::array<uint8_t, 16> ident{0x7F, 'E', 'L', 'F', 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    EXPECT_EQ(f.header.ident, ident);
    EXPECT_EQ(f.header.type, 2);
    EXPECT_EQ(f.header.machine, 8);
    EXPECT_EQ(f.header.version, 1u);
    EXPECT_EQ(f.header.entry, load_address);
    EXPECT_EQ(f.header.phoff, 52u);
    EXPECT_EQ(f.header.flags, 0u);
    EXPECT_EQ(f.header.ehsize, 52);
    EXPECT_EQ(f.header.phentsize, 32);
    EXPECT_EQ(f.header.phnum, 1);
    EXPECT_EQ(f.header.shentsize, 40);
    EXPECT_EQ(f.header.shnum, 5);
    EXPECT_EQ(f.header.shstrndx, 4);

    const program_header& p = f.programs.at(0);
    EXPECT_EQ(p.type, 1u);
    EXPECT_EQ(p.offset, 0x1000u);
    EXPECT_EQ(p.vaddr, load_address);
    EXPECT_EQ(p.paddr, load_address);
    EXPECT_EQ(p.filesz, loader_symbol("image_end") - link_address);
    EXPECT_EQ(p.memsz, p.filesz);
    EXPECT_EQ(p.flags, 5u);
    EXPECT_EQ(p.align, 0x1000u);
}

TEST_P(BootImage, FileHasTheLayoutPartByPartWithZeroFill) {
    const elf_file& f = image.boot;
    const uint32_t size = image.image_size();
    const uint32_t symtab = round_up(0x1000 + size, 4);
    const uint32_t strtab = symtab + 96;
    const uint32_t shstrtab = strtab + 81;
    const uint32_t shoff = round_up(shstrtab + 33, 4);
    EXPECT_EQ(f.header.shoff, shoff);
    EXPECT_EQ(f.bytes.size(), shoff + 200u) << "the file ends with the section header table";

    auto all_zero = [&](size_t from, size_t to) {
        return std::all_of(f.bytes.begin() + from, f.bytes.begin() + to,
                           [](uint8_t b) { return b == 0; });
    };
    EXPECT_TRUE(all_zero(84, 0x1000));
    EXPECT_TRUE(all_zero(0x1000 + size, symtab));
    EXPECT_TRUE(all_zero(shstrtab + 33, shoff));

    const std::vector<section_header> expected{
        {0, 0, 0, 0, 0, 0, 0, 0, 0, 0},          {27, 1, 6, load_address, 0x1000, size, 0, 0, 1, 0},
        {1, 2, 0, 0, symtab, 96, 3, 2, 4, 16},   {9, 3, 0, 0, strtab, 81, 0, 0, 1, 0},
        {17, 3, 0, 0, shstrtab, 33, 0, 0, 1, 0},
    };
    ASSERT_EQ(f.sections.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(f.sections[i], expected[i]) << "section " << i;

    const std::string_view shstr("\0.symtab\0.strtab\0.shstrtab\0.text\0", 33);
    const std::string_view str("\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0"
                               "_binary_loader_bin_end\0",
                               81);
    const auto shstr_bytes = f.section_bytes(4);
    const auto str_bytes = f.section_bytes(3);
    EXPECT_EQ(std::string(shstr_bytes.begin(), shstr_bytes.end()), shstr);
    EXPECT_EQ(std::string(str_bytes.begin(), str_bytes.end()), str);
    EXPECT_EQ(f.section_name(1), ".text");
}

TEST_P(BootImage, SymbolTableHoldsTheSixSymbols) {
    const uint32_t size = image.image_size();
    struct row {
        const char* name;
        uint32_t name_offset, value;
        uint8_t info;
        uint16_t shndx;
    };
    const row expected[] = {
        {"", 0, 0, 0x00, 0},
        {"", 0, load_address, 0x03, 1},
        {"startup", 1, load_address, 0x10, 1},
        {"_binary_loader_bin_size", 9, size, 0x10, 0xFFF1},
        {"_binary_loader_bin_start", 33, load_address, 0x10, 1},
        {"_binary_loader_bin_end", 58, load_address + size, 0x10, 1},
    };
    const auto& syms = image.boot.symbols;
    ASSERT_EQ(syms.size(), std::size(expected));
    for (size_t i = 0; i < syms.size(); ++i) {
        SCOPED_TRACE("symbol " + std::to_string(i));
        EXPECT_EQ(syms[i].name_text, expected[i].name);
        EXPECT_EQ(syms[i].name, expected[i].name_offset);
        EXPECT_EQ(syms[i].value, expected[i].value);
        EXPECT_EQ(syms[i].size, 0u);
        EXPECT_EQ(syms[i].info, expected[i].info);
        EXPECT_EQ(syms[i].other, 0);
        EXPECT_EQ(syms[i].shndx, expected[i].shndx);
    }
}

TEST_P(BootImage, ReadelfSeesOneLoadSegmentFiveSectionsAndSixSymbols) {
    const run_result r = readelf_all(image.boot_path);
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(r.err, "") << "readelf complained";

    std::smatch m;
    const std::regex load(
        R"(\n\s*LOAD\s+0x001000\s+0x80060000\s+0x80060000\s+0x([0-9a-f]+)\s+0x([0-9a-f]+)\s+R E\s+0x1000\n)");
    ASSERT_TRUE(std::regex_search(r.out, m, load)) << r.out;
    EXPECT_EQ(std::stoul(m[1], nullptr, 16), image.image_size());
    EXPECT_EQ(std::stoul(m[2], nullptr, 16), image.image_size());
    const std::regex any_load(R"(\n\s*LOAD\s)");
    EXPECT_EQ(std::distance(std::sregex_iterator(r.out.begin(), r.out.end(), any_load),
                            std::sregex_iterator()),
              1);
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(Number of section headers:\s+5\n)")));
    EXPECT_TRUE(std::regex_search(r.out, std::regex(R"(Entry point address:\s+0x80060000\n)")));
    for (const char* s :
         {R"(\[ 1\] \.text\s+PROGBITS\s+80060000 001000 )", R"(\[ 2\] \.symtab\s+SYMTAB)",
          R"(\[ 3\] \.strtab\s+STRTAB)", R"(\[ 4\] \.shstrtab\s+STRTAB)"})
        EXPECT_TRUE(std::regex_search(r.out, std::regex(s))) << s;
    EXPECT_NE(r.out.find("Symbol table '.symtab' contains 6 entries"), std::string::npos);
    for (const char* s : {R"(80060000\s+0 NOTYPE\s+GLOBAL DEFAULT\s+1 startup\n)",
                          R"(\s+0 NOTYPE\s+GLOBAL DEFAULT\s+ABS _binary_loader_bin_size\n)",
                          R"(80060000\s+0 NOTYPE\s+GLOBAL DEFAULT\s+1 _binary_loader_bin_start\n)",
                          R"(\s+0 NOTYPE\s+GLOBAL DEFAULT\s+1 _binary_loader_bin_end\n)"})
        EXPECT_TRUE(std::regex_search(r.out, std::regex(s))) << s;
}

TEST_P(BootImage, StreamHasTheHeaderAndDecodesToTheKernelWithoutEndMarker) {
    const auto s = stream();
    ASSERT_GE(s.size(), 18u);
    const uint64_t size = image.kernel.size();
    const std::vector<uint8_t> header{0x6D,
                                      0x00,
                                      0x00,
                                      0x80,
                                      0x00,
                                      static_cast<uint8_t>(size),
                                      static_cast<uint8_t>(size >> 8),
                                      static_cast<uint8_t>(size >> 16),
                                      static_cast<uint8_t>(size >> 24),
                                      0,
                                      0,
                                      0,
                                      0};
    EXPECT_EQ(std::vector<uint8_t>(s.begin(), s.begin() + 13), header);

    const decode_result alone = decode_lzma_alone(s);
    EXPECT_EQ(alone.ret, LZMA_STREAM_END);
    EXPECT_EQ(alone.consumed, s.size()) << "the stream must end where the image ends";
    EXPECT_TRUE(alone.out == image.kernel) << "decoded kernel differs";

    const decode_result raw = decode_raw_without_end_marker(s);
    EXPECT_EQ(raw.ret, LZMA_STREAM_END);
    EXPECT_EQ(raw.consumed, s.size() - 13) << "bytes behind the exact size: an end marker?";
}

TEST_P(BootImage, LinkedLoaderPlacesStaticDataStackAndTableByTheMemoryMap) {
    const uint32_t image_end = loader_symbol("image_end");
    const uint32_t static_data = loader_symbol("static_data_start");
    EXPECT_EQ(loader_symbol("startup"), link_address);
    EXPECT_EQ(image_end, link_address + image.image_size());
    EXPECT_EQ(loader_symbol("stream_start") % 4, 0u);
    EXPECT_EQ(static_data, round_up(image_end, 32));
    EXPECT_EQ(loader_symbol("stack_top"), static_data + 32 + 8192);
    EXPECT_EQ(loader_symbol("probability_table"), loader_symbol("stack_top"));
    // The eight static words in their order.
    EXPECT_EQ(loader_symbol("payload_remaining"), static_data + 0);
    EXPECT_EQ(loader_symbol("payload_cursor"), static_data + 4);
    EXPECT_EQ(loader_symbol("decoder_setup"), static_data + 8);
    EXPECT_EQ(loader_symbol("unpacked_size"), static_data + 24);
    EXPECT_EQ(loader_symbol("kernel_load_address"), static_data + 28);

    const uint32_t gap = static_data - image_end;
    switch (std::get<1>(GetParam())) {
        case size_kind::multiple_of_32: EXPECT_EQ(gap, 0u); break;
        case size_kind::one_above_32: EXPECT_EQ(gap, 31u); break;
        case size_kind::odd: EXPECT_EQ(gap, 21u); break;
    }
}

TEST_P(BootImage, RawImageFromTheLinkedLoaderIsTheSegment) {
    const auto raw_path = dir / "raw.bin";
    const run_result r = host::run_process({cross_prefix() + "objcopy", "-O", "binary",
                                            image.loader_elf_path.string(), raw_path.string()});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const std::vector<uint8_t> raw = read_bytes(raw_path);
    const auto seg = segment();
    EXPECT_TRUE(std::equal(raw.begin(), raw.end(), seg.begin(), seg.end()));
}

TEST_P(BootImage, SummaryShowsTheLinkedAddressesAndNothingGoesToStderr) {
    EXPECT_EQ(image.run.err, "") << "no progress or warnings when stderr is not a terminal";
    const uint32_t table_end = loader_symbol("probability_table") + 31960;
    auto hex = [](uint32_t v) {
        char b[16];
        std::snprintf(b, sizeof b, "0x%08X", v);
        return std::string(b);
    };
    const std::string& out = image.run.out;
    for (const auto& [label, value] : std::initializer_list<std::pair<std::string, std::string>>{
             {"stream start", hex(loader_symbol("stream_start"))},
             {"image end", hex(loader_symbol("image_end"))},
             {"static data start", hex(loader_symbol("static_data_start"))},
             {"stack top", hex(loader_symbol("stack_top"))},
             {"probability_table",
              hex(loader_symbol("probability_table")) + " to " + hex(table_end) + " (31960 bytes)"},
             {"RAM needed", std::to_string(table_end - 0x80000000u) + " bytes"},
             {"image", std::to_string(image.image_size()) + " bytes"},
             {"kernel", std::to_string(image.kernel.size()) + " bytes"},
         })
        EXPECT_TRUE(summary_line_starts(out, label, value)) << label << " " << value << " in\n"
                                                            << out;
}

INSTANTIATE_TEST_SUITE_P(Images, BootImage,
                         testing::Combine(testing::Values(loader_kind::fixture, loader_kind::real),
                                          testing::Values(size_kind::multiple_of_32,
                                                          size_kind::one_above_32, size_kind::odd)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == loader_kind::fixture
                                                    ? "Fixture"
                                                    : "Loader") +
                                    to_string(std::get<1>(info.param));
                         });

// Another kernel, another stream length: the image end moves, the stream start does not.
class StreamStart : public testing::TestWithParam<loader_kind> {};

TEST_P(StreamStart, StaysWhenTheKernelChanges) {
    scratch dir;
    const auto loader = loader_path(GetParam());
    const built_image a = build_image(dir, loader, 2000, 1, "a");
    const built_image b = build_image(dir, loader, 9000, 2, "b");
    const built_image c = build_image(dir, loader, 2001, 1, "c");
    EXPECT_NE(a.image_size(), b.image_size());
    EXPECT_EQ(a.loader.symbol_value("stream_start"), b.loader.symbol_value("stream_start"));
    EXPECT_EQ(a.loader.symbol_value("stream_start"), c.loader.symbol_value("stream_start"));
    EXPECT_NE(a.loader.symbol_value("image_end"), b.loader.symbol_value("image_end"));
}

INSTANTIATE_TEST_SUITE_P(Loaders, StreamStart,
                         testing::Values(loader_kind::fixture, loader_kind::real),
                         [](const auto& info) {
                             return std::string(info.param == loader_kind::fixture ? "Fixture"
                                                                                   : "Loader");
                         });

// The raw-decoder check above must see an end marker when there is one.
TEST(StreamCheck, SeesAnEndMarker) {
    const std::vector<uint8_t> data = test_kernel(5000, 3);
    const std::vector<uint8_t> with_marker = encode_with_end_marker(data);
    const decode_result alone = decode_lzma_alone(with_marker);
    ASSERT_EQ(alone.ret, LZMA_STREAM_END);
    ASSERT_TRUE(alone.out == data);
    const decode_result raw = decode_raw_without_end_marker(with_marker);
    EXPECT_FALSE(raw.ret == LZMA_STREAM_END && raw.consumed == with_marker.size() - 13);
}

}  // namespace
}  // namespace image_test
