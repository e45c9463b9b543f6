// lumaret-board's exit codes, output and JSON report, run as a separate process.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "tests/board/fixtures.hpp"

extern char** environ;

using namespace board_test;

namespace {

struct outcome {
    int code = -1;
    std::string out, err;
};

class BoardCli : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() /
               ("board_cli_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::create_directories(dir_);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    std::string file(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const auto p = dir_ / name;
        std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return p.string();
    }
    std::string image(const std::string& program) { return file(program + ".elf", program_image(program).bytes); }

    outcome run(std::vector<std::string> args) {
        args.insert(args.begin(), LUMARET_BOARD_CLI);
        std::vector<char*> argv;
        for (auto& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        const std::string out = (dir_ / "stdout").string(), err = (dir_ / "stderr").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        pid_t pid = 0;
        const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        outcome o;
        if (rc != 0) return o;
        int status = 0;
        waitpid(pid, &status, 0);
        o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const auto slurp = [](const std::string& p) {
            const auto b = read_bytes(p);
            return std::string(b.begin(), b.end());
        };
        o.out = slurp(out);
        o.err = slurp(err);
        return o;
    }

    std::filesystem::path dir_;
};

}  // namespace

TEST_F(BoardCli, HaltPrintsTheConsoleAndExitsOne) {
    const auto o = run({image("console")});
    EXPECT_EQ(o.code, 1);
    EXPECT_EQ(o.out, std::string("Hi\x8a\n\r"));
    EXPECT_NE(o.err.find("board: end halted"), std::string::npos) << o.err;
}

TEST_F(BoardCli, ExitCodesOfTheOtherEnds) {
    const std::string symbols = program_symbols("fake_loader").name;
    const std::string loader = image("fake_loader");
    EXPECT_EQ(run({loader, "--symbols", symbols}).code, 0);
    EXPECT_EQ(run({loader, "--symbols", symbols, "--expect-kernel", file("k", {0x10, 0, 0xFF, 0xFF})}).code, 0);
    EXPECT_EQ(run({loader, "--symbols", symbols, "--expect-kernel", file("k2", {0x10, 0, 0xFF, 0xFE})}).code, 5);
    EXPECT_EQ(run({image("faults"), "--args", "1", "0", "0", "0"}).code, 3);
    EXPECT_EQ(run({image("spin"), "--budget", "5000"}).code, 4);
}

TEST_F(BoardCli, BadInputAndUsageExitTwo) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {(dir_ / "missing.elf").string()},
             {image("console"), "--frobnicate"},
             {image("console"), "--ram"},
             {image("console"), "--args", "1", "2", "x", "4"},
             {},
             {file("text.elf", {'h', 'e', 'l', 'l', 'o'})}}) {
        const auto o = run(args);
        EXPECT_EQ(o.code, 2) << o.err;
        EXPECT_NE(o.err.find("lumaret-board: "), std::string::npos);
    }
    const auto o = run({(dir_ / "missing.elf").string()});
    EXPECT_NE(o.err.find("missing.elf': cannot open: No such file"), std::string::npos) << o.err;
}

TEST_F(BoardCli, HelpDescribesTheOptions) {
    const auto o = run({"--help"});
    EXPECT_EQ(o.code, 0);
    for (const char* option : {"--args", "--ram", "--enter", "--status", "--config", "--symbols", "--expect-kernel",
                               "--run-kernel", "--budget", "--count-instructions", "--report"})
        EXPECT_NE(o.out.find(option), std::string::npos) << option;
}

TEST_F(BoardCli, ReportHoldsTheObservations) {
    const std::string report = (dir_ / "report.json").string();
    const auto o = run({image("fake_loader"), "--symbols", program_symbols("fake_loader").name, "--args", "0x80000001",
                        "2", "7", "4", "--count-instructions", "--report", report});
    EXPECT_EQ(o.code, 0) << o.err;
    const auto bytes = read_bytes(report);
    const std::string json(bytes.begin(), bytes.end());
    for (const char* key : {"\"end\": \"kernel_entered\"", "\"console\": ", "\"run_loader_entry\": {",
                            "\"kernel_entry\": {", "\"cache_runs\": [", "\"syncs\": [{", "\"writes_outside\": [{",
                            "\"instructions\": {\"total\": ", "\"a0\": \"0x80000001\""})
        EXPECT_NE(json.find(key), std::string::npos) << key;
    EXPECT_FALSE(std::filesystem::exists(report + ".tmp"));
}
