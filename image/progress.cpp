#include "image/progress.hpp"

#include <unistd.h>

#include <cstdio>

namespace mkimage {

terminal_progress::terminal_progress(std::string label)
    : label_(std::move(label)), active_(::isatty(STDERR_FILENO) == 1) {}

terminal_progress::~terminal_progress() {
    if (active_ && shown_ >= 0) std::fprintf(stderr, "\r\033[K");
}

void terminal_progress::update(uint64_t done, uint64_t total) {
    if (!active_ || total == 0) return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == shown_) return;
    shown_ = percent;
    std::fprintf(stderr, "\r%s: %3d%%", label_.c_str(), percent);
    std::fflush(stderr);
}

}  // namespace mkimage
