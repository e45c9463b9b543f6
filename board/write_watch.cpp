#include "board/write_watch.hpp"

#include "boot/memory_map.hpp"

namespace board {

void write_watch::allow_only(const loader_layout& layout, std::uint32_t own_memory_begin) {
    allow_everything();
    watch(memory_map::kseg0_base, memory_map::kernel_address);
    watch(layout.kernel_end, own_memory_begin);
    watch(layout.table_end, memory_map::kseg0_base + std::uint32_t(observed_.ram.size()));
}

void write_watch::allow_everything() {
    for (cpu::hook* h : hooks_) core_.remove(*h);
    hooks_.clear();
}

// A KSEG0 range, in that view and in the KSEG1 view.
void write_watch::watch(std::uint32_t begin, std::uint32_t end) {
    for (const std::uint32_t view : {0u, memory_map::segment_size}) {
        const auto note = [this, first = begin + view](const mips::access_query& a) {
            if (a.address + a.size <= first) return;
            ++observed_.writes_outside_total;
            if (observed_.writes_outside.size() < result::max_writes_recorded)
                observed_.writes_outside.push_back({a.address, a.size, *a.value, core_.pc_of(a)});
        };
        // From the start of the first word: a store may begin before the range and reach into it.
        hooks_.push_back(&core_.on_store({(begin & ~3u) + view, end + view}, note));
    }
}

}  // namespace board
