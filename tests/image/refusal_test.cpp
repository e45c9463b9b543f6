// What lumaret-mkimage refuses: each case names the input and the limit, exits non-zero and
// leaves no output file (nor any temporary file) behind.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "tests/image/built_image.hpp"

namespace image_test {
namespace {

constexpr uint64_t kernel_limit = 24772608;  // 0x80060000 up to 0x81800000

struct refusal_case {
    const char* name;
    bool base;                      // start from a good --kernel build
    std::vector<std::string> args;  // "@name" stands for a file in the scratch directory
    int exit_status;
    std::vector<std::string> message;  // parts that stderr must hold
};

void PrintTo(const refusal_case& c, std::ostream* os) { *os << c.name; }

const refusal_case refusal_cases[] = {
    // Kernel size.
    {"EmptyKernel",
     true,
     {"--kernel", "@empty.bin"},
     1,
     {"kernel '", "empty.bin': the file is empty; a kernel holds at least 1 byte"}},
    {"KernelOneByteAboveLimit",
     true,
     {"--kernel", "@big.bin"},
     1,
     {"big.bin': more than 24772608 bytes (0x17A0000)", "link address 0x81800000"}},
    {"KernelIsAnElfFile",
     true,
     {"--kernel", "@fixture_loader.o"},
     1,
     {"fixture_loader.S.o': is an ELF file", "objcopy -O binary"}},
    // Image size.
    {"StreamAboveImageLimit",
     false,
     {"--stream", "@big.bin", "--output", "@out.elf", "--loader-object", "@fixture_loader.o"},
     1,
     {"stream '", "big.bin': more than 24772608 bytes", "image size limit of 24772608 bytes"}},
    {"StreamMakesImageAboveLimit",
     false,
     {"--stream", "@limit.bin", "--output", "@out.elf", "--loader-object", "@fixture_loader.o"},
     1,
     {"image from stream '", "limit.bin': ", " bytes, above the limit of 24772608 bytes"}},
    // Compression settings.
    {"LcAbove8", true, {"--lc", "9"}, 1, {"--lc 9: outside 0 to 8"}},
    {"LpAbove4", true, {"--lp", "5"}, 1, {"--lp 5: outside 0 to 4"}},
    {"PbAbove4", true, {"--pb", "5"}, 1, {"--pb 5: outside 0 to 4"}},
    {"LcPlusLp5",
     true,
     {"--lc", "3", "--lp", "2"},
     1,
     {"--lc 3 --lp 2: lc + lp = 5 is above 4, the most that liblzma's LZMA1 encoder accepts",
      "the loader itself accepts up to 12"}},
    {"LcPlusLp12",
     true,
     {"--lc", "8", "--lp", "4"},
     1,
     {"lc + lp = 12 is above 4", "the loader itself accepts up to 12"}},
    {"DictionaryTooSmall",
     true,
     {"--dict-size", "4095"},
     1,
     {"--dict-size 4095: outside 4096 to", "liblzma's encoder"}},
    // Unreadable inputs.
    {"KernelMissing",
     true,
     {"--kernel", "@missing.bin"},
     1,
     {"kernel '", "missing.bin': cannot open: No such file or directory"}},
    {"KernelIsADirectory", true, {"--kernel", "@dir"}, 1, {"kernel '", "dir': is a directory"}},
    {"StreamMissing",
     false,
     {"--stream", "@missing.bin", "--output", "@out.elf", "--loader-object", "@fixture_loader.o"},
     1,
     {"stream '", "missing.bin': cannot open: No such file or directory"}},
    {"LoaderObjectMissing",
     true,
     {"--loader-object", "@missing.o"},
     1,
     {"loader object '", "missing.o': cannot open: No such file or directory"}},
    {"LinkerScriptMissing",
     true,
     {"--linker-script", "@missing.ld"},
     1,
     {"linker script '", "missing.ld': cannot open: No such file or directory"}},
    // Unwritable outputs.
    {"OutputDirectoryMissing",
     true,
     {"--output", "@nowhere/out.elf"},
     1,
     {"output '", "nowhere/out.elf': cannot create: No such file or directory"}},
    {"OutputIsADirectory", true, {"--output", "@dir"}, 1, {"output '", "dir': is a directory"}},
    {"LoaderElfUnwritable",
     true,
     {"--loader-elf", "@nowhere/loader.elf"},
     1,
     {"loader ELF '", "nowhere/loader.elf': cannot create"}},
    {"OutputIsAFifo", true, {"--output", "@fifo"}, 1, {"fifo': is not a regular file"}},
    // Outputs that would replace another file of the command line.
    {"OutputIsTheKernel",
     true,
     {"--output", "@dir/../kernel.bin"},
     1,
     {"output '", "is the same file as kernel '"}},
    {"OutputIsASymbolicLinkToTheKernel", true, {"--output", "@soft"}, 1, {"same file as kernel"}},
    {"OutputIsAHardLinkToTheKernel", true, {"--output", "@hard"}, 1, {"same file as kernel"}},
    {"OutputIsTheLoaderObject",
     true,
     {"--loader-object", "@garbage.o", "--output", "@garbage.o"},
     1,
     {"same file as loader object"}},
    {"LoaderElfIsTheKernel", true, {"--loader-elf", "@kernel.bin"}, 1, {"same file as kernel"}},
    {"LoaderElfIsTheOutput", true, {"--loader-elf", "@./out.elf"}, 1, {"same file as output"}},
    {"LoaderElfLinksToTheOutput", true, {"--loader-elf", "@dangling"}, 1, {"same file as output"}},
    // External programs and the link.
    {"CrossToolsMissing",
     true,
     {"--cross-compile", "/nonexistent/mips-"},
     1,
     {"cannot run '/nonexistent/mips-objcopy': No such file or directory"}},
    {"LoaderObjectNotAnObject",
     true,
     {"--loader-object", "@garbage.o"},
     1,
     {"objcopy' failed with exit status 1; it said:", "garbage.o"}},
    {"StartupNotFirst",
     true,
     {"--loader-object", "@fixture_misplaced_startup.o"},
     1,
     {"loader object '", "'startup' does not lie at the link address 0x81800000"}},
    {"LoaderObjectWithoutStartup",
     true,
     {"--loader-object", "@fixture_no_startup.o"},
     1,
     {"loader object '", "fixture_no_startup.S.o': defines no 'startup'"}},
    {"LibraryCallLeftUndefined",
     true,
     {"--loader-object", "@fixture_library_call.o"},
     1,
     {"ld' failed with exit status 1; it said:", "undefined reference to `memcpy'"}},
    {"LoaderWithData", true, {"--loader-object", "@fixture_data.o"}, 1, {"no .data or .bss"}},
    {"LoaderWithBss", true, {"--loader-object", "@fixture_bss.o"}, 1, {"no .data or .bss"}},
    // The command line.
    {"BothInputs",
     true,
     {"--stream", "@kernel.bin"},
     2,
     {"give exactly one of --kernel FILE and --stream FILE", "--help"}},
    {"NoInput", false, {"--output", "@out.elf"}, 2, {"give exactly one of --kernel"}},
    {"NoOutput", false, {"--kernel", "@kernel.bin"}, 2, {"--output FILE is required"}},
    {"UnknownOption", true, {"--level", "9"}, 2, {"unknown option '--level'"}},
    {"NotANumber", true, {"--lc", "1x"}, 2, {"--lc '1x': not a number"}},
    {"MissingValue", true, {"--lc"}, 2, {"--lc: needs a value"}},
    {"CompressionOptionWithStream",
     false,
     {"--stream", "@kernel.bin", "--output", "@out.elf", "--pb", "0"},
     2,
     {"apply to --kernel only"}},
};

class Refusal : public testing::TestWithParam<refusal_case> {
protected:
    void SetUp() override {
        write_bytes(dir / "kernel.bin", test_kernel(3000, 5));
        write_bytes(dir / "empty.bin", {});
        make_sized_file(dir / "big.bin", kernel_limit + 1);
        make_sized_file(dir / "limit.bin", kernel_limit);
        std::ofstream(dir / "garbage.o") << "this is no object file\n";
        std::filesystem::create_directory(dir / "dir");
        ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
        std::filesystem::create_symlink("kernel.bin", dir / "soft");
        std::filesystem::create_symlink("out.elf", dir / "dangling");
        std::filesystem::create_hard_link(dir / "kernel.bin", dir / "hard");
        inputs = dir.entries();
    }

    std::string resolve(const std::string& arg) const {
        if (arg.starts_with("@fixture")) return fixture(arg.substr(1)).string();
        if (arg.starts_with("@")) return (dir / arg.substr(1)).string();
        return arg;
    }

    scratch dir;
    std::vector<std::string> inputs;
};

TEST_P(Refusal, NamesInputAndLimitAndLeavesNoOutput) {
    const refusal_case& c = GetParam();
    std::vector<std::string> args;
    if (c.base)
        args = {"--kernel", "@kernel.bin",     "--output",
                "@out.elf", "--loader-object", "@fixture_loader.o"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    for (auto& a : args) a = resolve(a);

    const run_result r = dir.run_mkimage(args);
    EXPECT_EQ(r.exit_status, c.exit_status) << r.err;
    for (const std::string& part : c.message)
        EXPECT_NE(r.err.find(part), std::string::npos) << "missing '" << part << "' in:\n" << r.err;
    EXPECT_EQ(r.out, "") << "no summary for a refused image";
    EXPECT_EQ(dir.entries(), inputs) << "an output or temporary file was left behind";
    EXPECT_TRUE(read_bytes(dir / "kernel.bin") == test_kernel(3000, 5));
}

INSTANTIATE_TEST_SUITE_P(Cases, Refusal, testing::ValuesIn(refusal_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The limits are inclusive: the largest conforming input is accepted, one byte more is not.
class Limit : public testing::Test {
protected:
    scratch dir;
    const std::string out = (dir / "out.elf").string();
    const std::string loader = fixture_loader().string();
};

TEST_F(Limit, KernelOfExactlyTheLimitIsAccepted) {
    const auto kernel = dir / "kernel.bin";
    make_sized_file(kernel, kernel_limit);
    const run_result r =
        dir.run_mkimage({"--kernel", kernel.string(), "--output", out, "--loader-object", loader});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const elf_file boot = read_elf(out);
    const auto image =
        std::span<const uint8_t>(boot.bytes).subspan(0x1000, boot.programs.at(0).filesz);
    // The header's size field, behind the properties byte and the dictionary size.
    ASSERT_GT(image.size(), 0x6Cu + 13);
    const auto header = image.subspan(0x6C, 13);
    EXPECT_EQ(header[5] | header[6] << 8 | header[7] << 16 | header[8] << 24, 0x17A0000);
}

TEST_F(Limit, ImageOfExactlyTheLimitIsAcceptedAndOneByteMoreIsNot) {
    // Where the fixture's stream starts, from a first link.
    write_bytes(dir / "small.stream", std::vector<uint8_t>(32, 0));
    const auto elf = dir / "small.loader.elf";
    run_result r = dir.run_mkimage({"--stream", (dir / "small.stream").string(), "--output", out,
                                    "--loader-elf", elf.string(), "--loader-object", loader});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    const uint32_t code = read_elf(elf).symbol_value("stream_start").value() - 0x81800000u;

    const auto stream = dir / "fill.stream";
    make_sized_file(stream, kernel_limit - code);
    r = dir.run_mkimage({"--stream", stream.string(), "--output", out, "--loader-object", loader});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    EXPECT_EQ(read_elf(out).programs.at(0).filesz, kernel_limit);

    std::filesystem::remove(out);
    make_sized_file(stream, kernel_limit - code + 1);
    r = dir.run_mkimage({"--stream", stream.string(), "--output", out, "--loader-object", loader});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find(": 24772609 bytes, above the limit of 24772608 bytes"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

TEST_F(Limit, RamMustReachTheEndOfProbabilityTable) {
    const auto kernel = dir / "kernel.bin";
    const auto elf = dir / "loader.elf";
    write_bytes(kernel, test_kernel(3000, 9));
    run_result r = dir.run_mkimage({"--kernel", kernel.string(), "--output", out, "--loader-elf",
                                    elf.string(), "--loader-object", loader});
    ASSERT_EQ(r.exit_status, 0) << r.err;
    // lc 1 + lp 2: 4 x (1846 + (768 << 3)) bytes of table from the stack top; RAM from physical 0.
    const uint32_t table_end = read_elf(elf).symbol_value("probability_table").value() + 31960;
    const uint64_t need = table_end - 0x80000000u;

    std::filesystem::remove(out);
    r = dir.run_mkimage({"--kernel", kernel.string(), "--output", out, "--loader-object", loader,
                         "--ram", std::to_string(need)});
    EXPECT_EQ(r.exit_status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(out));

    std::filesystem::remove(out);
    r = dir.run_mkimage({"--kernel", kernel.string(), "--output", out, "--loader-object", loader,
                         "--ram", std::to_string(need - 1)});
    EXPECT_EQ(r.exit_status, 1);
    EXPECT_NE(r.err.find("--ram " + std::to_string(need - 1) +
                         ": the image needs RAM up to the end of probability_table"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(std::to_string(need) + " bytes from physical 0"), std::string::npos)
        << r.err;
    EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
}  // namespace image_test
