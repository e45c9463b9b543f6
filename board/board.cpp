/*
 * Runs a boot on a machine and turns what was observed into answers for the callers. run() plans
 * the boot, executes it once and, if the core could not tell where an exception happened, replays
 * the same plan to find the address. The result then serves exit_code() and the memory accessors,
 * while cache_runs() and sync_marks() condense its event list. Those two share indices into that
 * list, so both must be given the same events.
 */
#include "board/board.hpp"

#include "board/machine.hpp"
#include "boot/memory_map.hpp"
#include "host/byte_order.hpp"

namespace board {
namespace {

// Unicorn names no PC for an exception. Runs are deterministic: a second one finds the block it
// happens in, and a third watches each instruction of that block.
std::uint32_t find_exception_pc(options opts, const boot_plan& plan) {
    // The replays must not send the console's characters to the caller again; opts is a copy, so
    // the caller's callback stays in place.
    opts.on_console = nullptr;
    address_range block;
    machine by_block(opts, plan);
    // Each block overwrites the one before, so the block left at the end is the one that raised
    // the exception. The end is 64 bits wide so that a block at the top of the address space does
    // not wrap to 0.
    by_block.core().on_block(everywhere, [&](std::uint32_t pc, std::uint32_t bytes) {
        block = {pc, std::uint64_t{pc} + bytes};
    });
    by_block.run();

    std::uint32_t last_pc = plan.entry;
    machine by_instruction(opts, plan);
    by_instruction.core().on_instruction(block,
                                         [&](std::uint32_t pc, std::uint32_t) { last_pc = pc; });
    by_instruction.run();
    return last_pc;
}

}  // namespace

const char* to_string(end_kind kind) {
    switch (kind) {
        case end_kind::kernel_entered: return "kernel_entered";
        case end_kind::kernel_halted: return "kernel_halted";
        case end_kind::halted: return "halted";
        case end_kind::fault: return "fault";
        case end_kind::budget: return "budget";
    }
    return "?";
}

// Stray writes take precedence over a kernel that differs: with both, the code is 6, not 5. A run
// without a comparison counts as a match.
int exit_code(const result& r) {
    switch (r.end) {
        case end_kind::kernel_entered:
        case end_kind::kernel_halted:
            if (r.writes_outside_total != 0) return 6;
            return r.kernel_compare && !r.kernel_compare->matches ? 5 : 0;
        case end_kind::halted: return 1;
        case end_kind::fault: return 3;
        case end_kind::budget: return 4;
    }
    return 3;
}

std::span<const std::uint8_t> result::memory(std::uint32_t address, std::size_t size) const {
    const std::uint32_t p = memory_map::physical_address(address);
    // Subtracting avoids the overflow that p + size could have. With 64 MiB of RAM, 4 bytes at
    // 0x03FFFFFE fail because only 2 remain.
    if (p > ram.size() || size > ram.size() - p)
        throw std::out_of_range("board memory: address outside RAM");
    return std::span(ram).subspan(p, size);
}

std::uint32_t result::word(std::uint32_t address) const {
    return host::load_be32(memory(address, 4), 0);
}

std::vector<cache_run> cache_runs(std::span<const cache_event> events) {
    constexpr std::uint32_t line_mask = ~31u;
    std::vector<cache_run> runs;
    std::size_t i = 0;
    while (i < events.size()) {
        if (events[i].what != cache_event::kind::cache) {
            ++i;
            continue;
        }
        // The operations on one line: consecutive cache events on the same line.
        const std::size_t first = i;
        const std::uint32_t line = events[i].address & line_mask;
        std::vector<std::uint8_t> ops;
        while (i < events.size() && events[i].what == cache_event::kind::cache &&
               (events[i].address & line_mask) == line)
            ops.push_back(events[i++].op);
        cache_run* last = runs.empty() ? nullptr : &runs.back();
        const bool continues = last &&
                               last->event_index + last->lines * last->ops.size() == first &&
                               last->last + 32 == line && last->ops == ops;
        if (continues) {
            last->last = line;
            ++last->lines;
        } else {
            runs.push_back({line, line, 1, std::move(ops), first});
        }
    }
    return runs;
}

std::vector<sync_mark> sync_marks(std::span<const cache_event> events) {
    const auto runs = cache_runs(events);
    std::vector<sync_mark> marks;
    std::size_t r = 0;
    // A sync ends any run, so a run that starts before it also lies wholly before it. r only moves
    // forward, as both lists are in program order.
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].what != cache_event::kind::sync) continue;
        while (r < runs.size() && runs[r].event_index < i) ++r;
        marks.push_back({events[i].pc, events[i].op, i, r});
    }
    return marks;
}

result run(const options& opts) {
    const boot_plan plan = plan_boot(opts);
    machine booted(opts, plan);
    result r = booted.run();
    if (booted.core().fault_pc_unknown()) {
        r.final_state.pc = r.fault->pc = find_exception_pc(opts, plan);
        // The total has to be taken again, now that the faulting instruction is known.
        if (r.instructions) r.instructions->total = booted.counter().before(r.fault->pc);
    }
    return r;
}

}  // namespace board
