// Hooks the few instructions that the board observes: cache, sync, and the halts (a branch to
// itself, wait). Every hook slows every other one down, so a page is searched for them only when
// the core first runs code in it: data, such as the compressed stream, gets none.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "board/cpu.hpp"

namespace board {

class code_watch {
public:
    explicit code_watch(cpu& core) : core_(core) {}

    // Forgets every page, for a new program. Its cache and sync instructions are noted in
    // `events`, unless that is null.
    void start(std::vector<cache_event>* events);
    // After the stop new_code at pc.
    void search_page_of(std::uint32_t pc);

private:
    struct unsearched_range {
        address_range range;
        cpu::hook* hook;
    };

    void stop_in(address_range range);
    void on_instruction(std::uint32_t pc);

    cpu& core_;
    std::vector<cache_event>* events_ = nullptr;
    std::vector<unsearched_range> unsearched_;
    std::map<std::uint32_t, cpu::hook*> hooked_;  // by address
    std::optional<std::uint32_t> last_branch_to_self_;
};

}  // namespace board
