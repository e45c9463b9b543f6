/*
 * Finds the few instructions worth watching without hooking every one. Unsearched address ranges
 * carry a block hook that stops the core when code there is first reached; search_page_of() then
 * takes that page out of the ranges and hooks only its halting, cache and sync instructions. Those
 * hooks request a halt or append to the event list given to start(), which must outlive the run.
 */
#include "board/code_watch.hpp"

#include <algorithm>
#include <utility>

namespace board {

// Both lists are emptied as their hooks are removed, so no entry keeps a removed hook. With a null
// events only halts are watched.
void code_watch::start(std::vector<cache_event>* events) {
    for (const unsearched_range& u : std::exchange(unsearched_, {})) core_.remove(*u.hook);
    for (const auto& [pc, hook] : std::exchange(hooked_, {})) core_.remove(*hook);
    events_ = events;
    stop_in(everywhere);
}

void code_watch::stop_in(address_range range) {
    const auto stop = [this](std::uint32_t pc, std::uint32_t) {
        core_.request_stop(stop_reason::new_code, pc);
    };
    unsearched_.push_back({range, &core_.on_block(range, stop)});
}

void code_watch::search_page_of(std::uint32_t pc) {
    const std::uint64_t page = pc / page_bytes * page_bytes;
    const auto found = std::ranges::find_if(unsearched_, [&](const unsearched_range& u) {
        return u.range.begin <= pc && pc < u.range.end;
    });
    // pc must lie in an unsearched range, as it does after a new_code stop. The range is copied
    // because the erase below invalidates found.
    const address_range around = found->range;
    core_.remove(*found->hook);
    unsearched_.erase(found);
    // With pages of 0x1000 bytes, pc 0x80060404 splits the range into the part below 0x80060000
    // and the part from 0x80061000.
    stop_in({around.begin, page});
    stop_in({page + page_bytes, around.end});

    // One word more: a block ends with its page, but for a delay slot.
    for (std::uint32_t offset = 0; offset <= page_bytes; offset += 4) {
        const auto at = std::uint32_t(page + offset);
        const std::uint32_t w = core_.word_at(at).value_or(mips::nop);
        const bool halts = mips::is_branch_to_self(w, at) || mips::is_wait(w);
        const bool noted = events_ && (mips::is_cache(w) || mips::is_sync(w));
        // The extra word belongs to the next page and is met again when that one is searched; a
        // second hook would record its events twice.
        if ((halts || noted) && !hooked_.contains(at))
            hooked_[at] = &core_.on_instruction(
                instruction_at(at),
                [this, at](std::uint32_t, std::uint32_t) { on_instruction(at); });
    }
}

// The word is read again: the page may have been overwritten since its search.
void code_watch::on_instruction(std::uint32_t pc) {
    const std::uint32_t w = core_.word_at(pc).value_or(mips::nop);
    // For a branch to itself whose delay slot is not a nop, the first pass only notes the address
    // and the second in a row halts.
    if (mips::is_wait(w)) {
        core_.request_stop(stop_reason::halt, pc);
    } else if (mips::is_branch_to_self(w, pc)) {
        // A delay slot that does something runs once first: it may fault.
        if (core_.word_at(pc + 4) == mips::nop || std::exchange(last_branch_to_self_, pc) == pc)
            core_.request_stop(stop_reason::halt, pc);
    } else if (events_ && mips::is_cache(w)) {
        // The effective address is the base register plus the signed offset; the rt field of a
        // cache instruction holds its operation.
        const std::uint32_t address = core_.reg(UC_MIPS_REG_0 + mips::rs(w)) + mips::simm16(w);
        events_->push_back({cache_event::kind::cache, std::uint8_t(mips::rt(w)), address, pc});
    } else if (events_ && mips::is_sync(w)) {
        events_->push_back({cache_event::kind::sync, std::uint8_t(mips::sync_stype(w)), 0, pc});
    }
}

}  // namespace board
