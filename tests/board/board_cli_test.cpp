// lumaret-board's exit codes, output and JSON report, run as a separate process.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "host/atomic_output.hpp"
#include "host/process.hpp"
#include "host/temp_dir.hpp"
#include "tests/board/fixtures.hpp"

using namespace board_test;

namespace {

class BoardCli : public ::testing::Test {
protected:
    std::string path(const std::string& name) const { return dir_ / name; }
    std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        host::write_file({"test file", path(name)}, bytes);
        return path(name);
    }
    std::string text_of(const std::string& name) const {
        const auto bytes = read_bytes(path(name));
        return {bytes.begin(), bytes.end()};
    }
    std::string image(const std::string& program) {
        return file(program + ".elf", program_image(program).bytes);
    }

    host::process_result run(std::vector<std::string> args) {
        args.insert(args.begin(), LUMARET_BOARD_CLI);
        return host::run_process(args);
    }
    // The fake loader with its symbols, making no stray write.
    host::process_result run_loader(std::vector<std::string> args) {
        args.insert(args.begin(),
                    {image("fake_loader"), "--symbols", program_symbols("fake_loader").name,
                     "--args", "0", "0", "0", "0"});
        return run(args);
    }

private:
    host::temp_dir dir_;
};

}  // namespace

TEST_F(BoardCli, HaltPrintsTheConsoleAndExitsOne) {
    const auto o = run({image("console")});
    EXPECT_EQ(o.exit_status, 1);
    EXPECT_EQ(o.out, std::string("Hi\x8a\n\r"));
    EXPECT_NE(o.err.find("board: end halted"), std::string::npos) << o.err;
}

TEST_F(BoardCli, TheConsoleAppearsWhileTheRunGoesOn) {
    const auto o = host::run_process(
        {"sh", "-c", R"(mkfifo "$2"; timeout 60 "$0" "$1" >"$2" & head -c 1 "$2"; kill $!)",
         LUMARET_BOARD_CLI, image("spin"), path("fifo")});
    EXPECT_EQ(o.out, "S");
}

TEST_F(BoardCli, ExitCodesOfTheOtherEnds) {
    EXPECT_EQ(run_loader({"--expect-kernel", file("k", fake_kernel())}).exit_status, 0);
    EXPECT_EQ(run_loader({"--expect-kernel", file("k", {0x10, 0, 0xFF, 0xFF})}).exit_status, 5);
    EXPECT_EQ(run_loader({"--args", "0", "0", "1", "0"}).exit_status, 6);
    EXPECT_EQ(run({image("faults"), "--args", "1", "0", "0", "0"}).exit_status, 3);
    EXPECT_EQ(run({image("spin"), "--budget", "5000"}).exit_status, 4);
}

TEST_F(BoardCli, BadInputAndUsageExitTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {path("missing.elf")},
             {image("console"), "--frobnicate"},
             {image("console"), "--ram"},
             {image("console"), "--args", "1", "2", "x", "4"},
             {image("console"), "--status", "0x10"},
             {image("console"), "--expect-kernel", file("empty", {})},
             {},
             {file("text.elf", {'h', 'e', 'l', 'l', 'o'})}}) {
        const auto o = run(args);
        EXPECT_EQ(o.exit_status, 2) << o.err;
        EXPECT_NE(o.err.find("lumaret-board: "), std::string::npos);
    }
    const auto o = run({path("missing.elf")});
    EXPECT_NE(o.err.find("missing.elf': cannot open: No such file"), std::string::npos) << o.err;
}

TEST_F(BoardCli, HelpDescribesTheOptions) {
    const auto o = run({"--help"});
    EXPECT_EQ(o.exit_status, 0);
    for (const char* option :
         {"--args", "--ram", "--enter", "--status", "--config", "--symbols", "--expect-kernel",
          "--run-kernel", "--budget", "--count-instructions", "--report"})
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
}

TEST_F(BoardCli, ReportHoldsTheObservations) {
    file("report.json.tmp", {'x'});
    const auto o = run_loader({"--args", "0x80000001", "2", "7", "4", "--count-instructions",
                               "--report", path("report.json")});
    EXPECT_EQ(o.exit_status, 6) << o.err;
    const std::string json = text_of("report.json");
    for (const char* key :
         {"\"end\": \"kernel_entered\"", "\"console\": ", "\"run_loader_entry\": {",
          "\"kernel_entry\": {", "\"cache_runs\": [", "\"syncs\": [{", "\"writes_outside\": [{",
          "\"instructions\": {\"total\": ", "\"a0\": \"0x80000001\""})
        EXPECT_NE(json.find(key), std::string::npos) << key;
    EXPECT_EQ(text_of("report.json.tmp"), "x");
}

TEST_F(BoardCli, WithoutSymbolsItSaysWhatItDidNotCheck) {
    const auto o = run({image("fake_loader"), "--expect-kernel", file("k", {0x10, 0, 0xFF, 0xFF}),
                        "--report", path("report.json")});
    EXPECT_EQ(o.exit_status, 0);
    for (const char* text :
         {"writes were not checked", "the 4 bytes compared", "length was not checked"})
        EXPECT_NE(o.err.find(text), std::string::npos) << o.err;
    for (const char* text : {"\"writes_checked\": false", "\"writes_outside_total\": null",
                             "\"length_checked\": false"})
        EXPECT_NE(text_of("report.json").find(text), std::string::npos) << text;
}

TEST_F(BoardCli, AReportThatIsAnInputOrNoRegularFileIsRefusedBeforeTheRun) {
    const std::string console = image("console"), kernel = file("k", {1});
    ASSERT_EQ(::mkfifo(path("fifo").c_str(), 0600), 0);
    for (const std::string& report : {console, path("./k"), path("."), path("fifo")}) {
        const auto o = run({console, "--expect-kernel", kernel, "--report", report});
        EXPECT_EQ(o.exit_status, 2) << report;
        EXPECT_NE(o.err.find(report), std::string::npos) << o.err;
        EXPECT_EQ(o.out, "");
    }
    EXPECT_EQ(read_bytes(console), program_image("console").bytes);
    EXPECT_EQ(text_of("k"), "\1");
    EXPECT_TRUE(std::filesystem::is_fifo(path("fifo")));
}
