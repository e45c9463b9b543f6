#include "board/board.hpp"

#include "boot/memory_map.hpp"

#include <fstream>
#include <iterator>

#include "board/machine.hpp"

namespace board {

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

int exit_code(const result& r) {
    switch (r.end) {
    case end_kind::kernel_entered:
    case end_kind::kernel_halted: return r.kernel_compare && !r.kernel_compare->matches ? 5 : 0;
    case end_kind::halted: return 1;
    case end_kind::fault: return 3;
    case end_kind::budget: return 4;
    }
    return 3;
}

std::span<const std::uint8_t> result::memory(std::uint32_t address, std::size_t size) const {
    const std::uint32_t p = memory_map::physical_address(address);
    if (p > ram.size() || size > ram.size() - p) throw std::out_of_range("board memory: address outside RAM");
    return std::span(ram).subspan(p, size);
}

std::uint32_t result::word(std::uint32_t address) const {
    const auto b = memory(address, 4);
    return std::uint32_t(b[0]) << 24 | std::uint32_t(b[1]) << 16 | std::uint32_t(b[2]) << 8 | b[3];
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
        while (i < events.size() && events[i].what == cache_event::kind::cache && (events[i].address & line_mask) == line)
            ops.push_back(events[i++].op);
        cache_run* last = runs.empty() ? nullptr : &runs.back();
        const bool continues = last && last->event_index + last->lines * last->ops.size() == first &&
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
    for (std::size_t i = 0; i < events.size(); ++i) {
        if (events[i].what != cache_event::kind::sync) continue;
        while (r < runs.size() && runs[r].event_index < i) ++r;
        marks.push_back({events[i].pc, events[i].op, i, r});
    }
    return marks;
}

result run(const options& opts) {
    const boot_plan plan = plan_boot(opts);
    machine first(opts, plan);
    result r = first.run();
    if (first.exception_pc_unknown_ && r.fault) {
        // Unicorn names no PC for exceptions: run again, deterministically, to find the block
        // it happened in, then once more watching each instruction of that block.
        exception_trace blocks;
        blocks.what = exception_trace::mode::blocks;
        machine(opts, plan, &blocks).run();
        if (blocks.block_start && blocks.block_end) {
            exception_trace steps;
            steps.what = exception_trace::mode::instructions;
            steps.begin = *blocks.block_start;
            steps.end = *blocks.block_end;
            machine(opts, plan, &steps).run();
            if (steps.last_pc) {
                r.fault->pc = *steps.last_pc;
                if (r.instructions) r.instructions->total = first.instructions_before(r.fault->pc);
            }
        }
    }
    return r;
}

}  // namespace board
