/*
 * Creates a temporary file beside the destination, fills it, and renames it over the destination
 * in commit(). Symbolic links are followed first, so the rename replaces the file at the end of
 * the chain and not the link. Destruction without a commit removes the temporary; a noted signal
 * makes write() throw, which leads there too. check_output() uses the same constructor as a
 * rehearsal.
 */
#include "host/atomic_output.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "host/text.hpp"

namespace host {
namespace {

namespace fs = std::filesystem;

std::string describe(const named_path& file) { return file.what + " " + quoted(file.path); }

// The file that opening the path would reach, whether it exists yet or not.
fs::path destination_of(const named_path& file) {
    constexpr int link_limit = 40;
    std::error_code ec;
    fs::path path = fs::absolute(file.path, ec);
    // Up to 40 links are followed; a 41st throws, which also ends a cycle.
    for (int links = 0; fs::is_symlink(path, ec); ++links) {
        if (links == link_limit) throw tool_error(describe(file) + ": a loop of symbolic links");
        // A relative target counts from the link's own directory (/a/link to ../b/x gives
        // /a/../b/x); an absolute one replaces the whole path.
        path = path.parent_path() / fs::read_symlink(path);
    }
    return path;
}

bool same_file(const named_path& a, const named_path& b) {
    std::error_code ec;
    if (fs::equivalent(a.path, b.path, ec)) return true;
    // equivalent() cannot match files that do not exist yet, so the same name in the same
    // directory, links resolved, decides.
    const fs::path x = destination_of(a), y = destination_of(b);
    return x.filename() == y.filename() && fs::equivalent(x.parent_path(), y.parent_path(), ec);
}

}  // namespace

atomic_output::atomic_output(named_path file)
    : file_(std::move(file)), destination_(destination_of(file_)) {
    if (file_.path.empty()) throw tool_error(describe(file_) + ": the name is empty");
    std::error_code ec;
    const fs::file_status status = fs::status(file_.path, ec);
    if (fs::is_directory(status)) throw tool_error(describe(file_) + ": is a directory");
    // The rename in commit() would put a plain file in place of a device or pipe.
    if (fs::exists(status) && !fs::is_regular_file(status))
        throw tool_error(describe(file_) + ": is not a regular file");

    std::string name = destination_.string() + ".tmp-XXXXXX";
    fd_ = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd_ < 0) throw failure("create");
    temporary_ = name;
    // mkostemp makes the file private; give it the mode a new file would get.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd_, 0666 & ~mask);
}

// This body runs before signals_ is destroyed, so the temporary is gone by the time a noted signal
// is raised again.
atomic_output::~atomic_output() {
    if (fd_ >= 0) ::close(fd_);
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
}

tool_error atomic_output::failure(const std::string& action) const {
    const std::string reason = std::strerror(errno);
    return tool_error(describe(file_) + ": cannot " + action + ": " + reason);
}

void atomic_output::write(std::span<const uint8_t> bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            throw failure("write");
        }
        bytes = bytes.subspan(static_cast<size_t>(n));
    }
    if (deferred_signals::pending() != 0) throw tool_error(describe(file_) + ": interrupted");
}

void atomic_output::commit() {
    // fd_ becomes -1 even if close() fails, so the destructor does not close it a second time.
    if (::close(std::exchange(fd_, -1)) != 0) throw failure("write");
    if (::rename(temporary_.c_str(), destination_.c_str()) != 0) throw failure("rename into place");
    temporary_.clear();
}

void write_file(const named_path& file, std::span<const uint8_t> bytes) {
    atomic_output out(file);
    out.write(bytes);
    out.commit();
}

void check_output(const named_path& output, const std::vector<named_path>& others) {
    const atomic_output trial(output);
    for (const named_path& other : others) {
        if (same_file(output, other))
            throw tool_error(describe(output) + ": is the same file as " + describe(other));
    }
}

}  // namespace host
