// Compression progress goes to stderr when it is a terminal (here a pseudo-terminal), and
// the line is cleared before the summary; without a terminal nothing is shown (checked with
// every build in the boot image tests).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/image/image_test_support.hpp"

extern char** environ;

namespace image_test {
namespace {

TEST(Progress, IsShownOnATerminalAndClearedAtTheEnd) {
    scratch dir;
    const auto kernel = dir / "kernel.bin";
    write_bytes(kernel, test_kernel(1 << 20, 4));
    const std::string out = (dir / "out.elf").string();
    std::vector<std::string> argv{
        LUMARET_MKIMAGE,          "--kernel", kernel.string(), "--output", out, "--loader-object",
        fixture_loader().string()};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);

    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, slave, 2);
    pid_t pid = 0;
    const int spawned = ::posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    ASSERT_EQ(spawned, 0);

    std::string terminal;
    char buf[4096];
    for (ssize_t n; (n = ::read(master, buf, sizeof buf)) > 0;)
        terminal.append(buf, static_cast<size_t>(n));
    ::close(master);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << terminal;

    EXPECT_NE(terminal.find("\rcompressing '" + kernel.string() + "': "), std::string::npos)
        << terminal;
    EXPECT_NE(terminal.find("100%"), std::string::npos) << terminal;
    EXPECT_TRUE(terminal.ends_with("\r\033[K")) << terminal;
}

}  // namespace
}  // namespace image_test
