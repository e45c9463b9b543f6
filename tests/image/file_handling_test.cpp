// How lumaret-mkimage treats the files around it: links, odd names, and signals.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "tests/image/image_test_support.hpp"

namespace image_test {
namespace {

namespace fs = std::filesystem;

class FileHandling : public testing::Test {
protected:
    void SetUp() override { write_bytes(dir / "kernel.bin", test_kernel(3000, 5)); }

    // Runs the script in the scratch directory; "$@" is a good build of out.elf.
    run_result shell(const std::string& script) {
        return host::run_process({"sh", "-c", "cd \"$0\" && export TMPDIR=.tmp && " + script,
                                  dir.root(), LUMARET_MKIMAGE, "--kernel", "kernel.bin", "--output",
                                  "out.elf"});
    }

    void expect_ended_cleanly_by(int signal, const run_result& r,
                                 const std::vector<std::string>& entries) {
        EXPECT_EQ(r.exit_status, 128 + signal) << r.err;
        EXPECT_EQ(dir.entries(), entries);
        EXPECT_TRUE(fs::is_empty(dir / ".tmp"));
    }

    scratch dir;
};

TEST_F(FileHandling, ASymbolicLinkStaysAndTheFileItNamesIsWritten) {
    fs::create_directory(dir / "flash");
    fs::create_symlink("flash/image", dir / "out.elf");
    for (const char* target : {"missing", "present"}) {
        ASSERT_EQ(shell("\"$@\"").exit_status, 0) << target;
        EXPECT_TRUE(fs::is_symlink(dir / "out.elf")) << target;
        EXPECT_GT(fs::file_size(dir / "flash/image"), 3000u) << target;
        fs::resize_file(dir / "flash/image", 1);
    }
}

TEST_F(FileHandling, NamesThatLookLikeOptionsReachBinutilsAsFiles) {
    fs::copy_file(fixture_loader(), dir / "-loader.o");
    fs::create_directory(dir / "-tmp");
    const run_result r = shell("TMPDIR=-tmp \"$@\" --loader-object -loader.o");
    EXPECT_EQ(r.exit_status, 0) << r.err;
}

// The kernel comes through a FIFO: once that is open, the builder is past its output checks.
TEST_F(FileHandling, ASignalBeforeTheLinkLeavesNothing) {
    const run_result r = shell("mkfifo fifo && { \"$@\" --kernel fifo & exec 3>fifo; kill -TERM "
                               "$!; exec 3>&-; wait $!; }");
    expect_ended_cleanly_by(SIGTERM, r, {"fifo", "kernel.bin"});
}

// The toolchain's first program sends the signal and then hangs.
TEST_F(FileHandling, ASignalDuringTheLinkLeavesNothing) {
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        std::signal(signal, SIG_DFL);  // a test run in the background inherits some as ignored
        std::ofstream(dir / "objcopy")
            << "#!/bin/sh\nkill -" << signal << " $PPID\nexec sleep 999\n";
        fs::permissions(dir / "objcopy", fs::perms::owner_all);
        const run_result r = shell("exec \"$@\" --cross-compile ./");
        expect_ended_cleanly_by(signal, r, {"kernel.bin", "objcopy"});
    }
}

}  // namespace
}  // namespace image_test
