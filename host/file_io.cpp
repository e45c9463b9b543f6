/*
 * Opens input files and reads them whole into memory, with failures reported as a tool_error that
 * carries the file's role and path. Both public functions open through open_for_reading(), which
 * refuses directories, and leave closing to fd_guard.
 */
#include "host/file_io.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "host/text.hpp"
#include "host/tool_error.hpp"

namespace host {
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
        // Closed by hand above, since no fd_guard owns the descriptor yet.
        throw tool_error(what + " " + quoted(path) + ": is a directory, not a file");
    }
    return fd;
}

}  // namespace

// Returns at most limit + 1 bytes, so a result longer than `limit` tells the caller the file is
// too big: with limit 10, a file of 20 bytes gives 11.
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
                // Drops the room added for this attempt, so the retry starts at the same place.
                bytes.resize(used);
                continue;
            }
            throw tool_error(what + " " + quoted(path) + ": cannot read: " + errno_text());
        }
        // A read may return less than asked; only 0 means the end of the file.
        bytes.resize(used + static_cast<size_t>(got));
        if (got == 0) break;
    }
    return bytes;
}

void check_readable(const std::filesystem::path& path, const std::string& what) {
    const fd_guard file{open_for_reading(path, what)};
}

}  // namespace host
