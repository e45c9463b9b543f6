#include "image/file_io.hpp"

#include "image/text.hpp"
#include "image/tool_error.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace mkimage {
namespace {

std::string errno_text() { return std::strerror(errno); }

// A file descriptor closed at the end of its scope.
struct fd_guard {
    int fd;
    ~fd_guard() {
        if (fd >= 0) ::close(fd);
    }
};

int open_for_reading(const std::filesystem::path& path, const std::string& what) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw tool_error(what + " " + quoted(path) + ": cannot open: " + errno_text());
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        throw tool_error(what + " " + quoted(path) + ": is a directory, not a file");
    }
    return fd;
}

}  // namespace

std::vector<uint8_t> read_file(const std::filesystem::path& path, const std::string& what,
                               uint64_t limit) {
    const fd_guard file{open_for_reading(path, what)};
    std::vector<uint8_t> bytes;
    constexpr size_t chunk = 1 << 20;
    while (bytes.size() <= limit) {
        const size_t used = bytes.size();
        const size_t want = static_cast<size_t>(std::min<uint64_t>(chunk, limit + 1 - used));
        bytes.resize(used + want);
        const ssize_t got = ::read(file.fd, bytes.data() + used, want);
        if (got < 0) {
            if (errno == EINTR) {
                bytes.resize(used);
                continue;
            }
            throw tool_error(what + " " + quoted(path) + ": cannot read: " + errno_text());
        }
        bytes.resize(used + static_cast<size_t>(got));
        if (got == 0) break;
    }
    return bytes;
}

void check_readable(const std::filesystem::path& path, const std::string& what) {
    const fd_guard file{open_for_reading(path, what)};
}

atomic_output::atomic_output(std::filesystem::path path, std::string what)
    : path_(std::move(path)), what_(std::move(what)) {
    if (std::error_code ec; std::filesystem::is_directory(path_, ec))
        throw tool_error(what_ + " " + quoted(path_) + ": is a directory");
    std::string name = path_.string() + ".tmp-XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0)
        throw tool_error(what_ + " " + quoted(path_) + ": cannot create: " + errno_text());
    temporary_ = name;
    // mkostemp makes the file private; give it the mode a new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

atomic_output::~atomic_output() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

void atomic_output::write(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw tool_error(what_ + " " + quoted(path_) + ": cannot write: " + errno_text());
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
}

void atomic_output::commit() {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0)
        throw tool_error(what_ + " " + quoted(path_) + ": cannot write: " + errno_text());
    if (::rename(temporary_.c_str(), path_.c_str()) != 0)
        throw tool_error(what_ + " " + quoted(path_) + ": cannot rename " +
                         quoted(temporary_) + " into place: " + errno_text());
    temporary_.clear();
}

}  // namespace mkimage
