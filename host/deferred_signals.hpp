// Keeps SIGINT, SIGTERM and SIGHUP from ending the program while it has files to remove.
#pragma once

namespace host {

// While one of these lives, such a signal is only noted. When the last one is destroyed, the
// signal ends the program as it would have. The owner of a temporary file holds one.
class deferred_signals {
public:
    deferred_signals();
    ~deferred_signals();
    deferred_signals(const deferred_signals&) = delete;
    deferred_signals& operator=(const deferred_signals&) = delete;

    // The signal that waits, or 0. Long work gives up on it by throwing.
    static int pending();
};

}  // namespace host
