// Progress of a long step on the terminal: a percentage on stderr, rewritten in place, and
// nothing at all when stderr is not a terminal.
#pragma once

#include <cstdint>
#include <string>

namespace mkimage {

class terminal_progress {
public:
    explicit terminal_progress(std::string label);
    ~terminal_progress();  // clears the line
    terminal_progress(const terminal_progress&) = delete;
    terminal_progress& operator=(const terminal_progress&) = delete;

    void update(uint64_t done, uint64_t total);

private:
    std::string label_;
    bool active_;
    int shown_ = -1;
};

}  // namespace mkimage
