/*
 * Counts the live holders: the first installs handlers that record the signal's number, the last
 * restores the old ones and raises the recorded signal.
 */
#include "host/deferred_signals.hpp"

#include <csignal>
#include <iterator>

namespace host {
namespace {

constexpr int signals[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction previous[std::size(signals)];
int holders = 0;
volatile std::sig_atomic_t noted = 0;

}  // namespace

deferred_signals::deferred_signals() {
    if (holders++ != 0) return;
    struct sigaction note {};
    note.sa_handler = [](int signal) { noted = signal; };
    for (size_t i = 0; i < std::size(signals); ++i) {
        ::sigaction(signals[i], nullptr, &previous[i]);
        // A signal that was already ignored, as under nohup, stays ignored.
        if (previous[i].sa_handler != SIG_IGN) ::sigaction(signals[i], &note, nullptr);
    }
}

deferred_signals::~deferred_signals() {
    if (--holders != 0) return;
    for (size_t i = 0; i < std::size(signals); ++i) ::sigaction(signals[i], &previous[i], nullptr);
    // The old handlers must be back first, or this would only be noted again.
    if (noted != 0) std::raise(noted);
}

int deferred_signals::pending() { return noted; }

}  // namespace host
