#include "host/process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "host/deferred_signals.hpp"
#include "host/tool_error.hpp"

extern char** environ;

namespace host {
namespace {

// Both ends of a pipe, closed at the end of the scope unless taken.
struct pipe_pair {
    int fd[2] = {-1, -1};
    pipe_pair() {
        if (::pipe2(fd, O_CLOEXEC) != 0)
            throw tool_error(std::string("cannot create a pipe: ") + std::strerror(errno));
    }
    ~pipe_pair() {
        for (int f : fd)
            if (f >= 0) ::close(f);
    }
    void close_end(int i) {
        ::close(fd[i]);
        fd[i] = -1;
    }
};

struct spawn_actions {
    posix_spawn_file_actions_t actions;
    spawn_actions() { posix_spawn_file_actions_init(&actions); }
    ~spawn_actions() { posix_spawn_file_actions_destroy(&actions); }
};

// Reads both pipes to their ends without letting either fill up; gives up on a pending signal.
void drain(int out_fd, int err_fd, std::string& out, std::string& err) {
    std::array<pollfd, 2> fds{{{out_fd, POLLIN, 0}, {err_fd, POLLIN, 0}}};
    std::array<std::string*, 2> sinks{&out, &err};
    int open_count = 2;
    char buf[65536];
    constexpr int signal_check_ms = 100;
    while (open_count > 0 && deferred_signals::pending() == 0) {
        if (::poll(fds.data(), fds.size(), signal_check_ms) < 0) {
            if (errno == EINTR) continue;
            throw tool_error(std::string("poll: ") + std::strerror(errno));
        }
        for (size_t i = 0; i < fds.size(); ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                fds[i].fd = -1;
                --open_count;
            }
        }
    }
}

std::string command_name(const std::vector<std::string>& argv) { return "'" + argv.at(0) + "'"; }

}  // namespace

process_result run_process(const std::vector<std::string>& argv) {
    pipe_pair out_pipe, err_pipe;
    spawn_actions sa;
    posix_spawn_file_actions_addopen(&sa.actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&sa.actions, out_pipe.fd[1], 1);
    posix_spawn_file_actions_adddup2(&sa.actions, err_pipe.fd[1], 2);

    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    pid_t pid = 0;
    if (const int e = ::posix_spawnp(&pid, args[0], &sa.actions, nullptr, args.data(), environ);
        e != 0)
        throw tool_error("cannot run " + command_name(argv) + ": " + std::strerror(e));
    out_pipe.close_end(1);
    err_pipe.close_end(1);

    process_result result{0, {}, {}};
    drain(out_pipe.fd[0], err_pipe.fd[0], result.out, result.err);
    if (deferred_signals::pending() != 0) ::kill(pid, SIGKILL);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            throw tool_error("waiting for " + command_name(argv) + ": " + std::strerror(errno));
    }
    result.exit_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

process_result run_checked(const std::vector<std::string>& argv) {
    process_result r = run_process(argv);
    if (r.exit_status != 0) {
        std::string message = command_name(argv) + " failed with exit status " +
                              std::to_string(r.exit_status) + "; it said:\n" + r.err + r.out;
        while (!message.empty() && message.back() == '\n') message.pop_back();
        throw tool_error(message);
    }
    return r;
}

}  // namespace host
