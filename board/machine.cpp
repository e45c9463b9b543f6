#include "board/machine.hpp"

#include <algorithm>
#include <chrono>

#include "board/cp0.hpp"
#include "board/uart.hpp"
#include "boot/memory_map.hpp"

namespace board {
namespace {

// The kernel in memory has the header's size where the layout gives that; otherwise it is taken to
// be as long as the expected one.
kernel_comparison compare_kernel(std::span<const std::uint8_t> expected, const result& r) {
    const std::size_t size =
        r.layout ? r.layout->kernel_end - memory_map::kernel_address
                 : std::min<std::size_t>(expected.size(), memory_map::kernel_size_limit);
    const auto actual = r.memory(memory_map::kernel_address, size);
    const auto [e, a] = std::ranges::mismatch(expected, actual);
    return {.expected_size = expected.size(),
            .length_checked = r.layout.has_value(),
            .matches = e == expected.end() && a == actual.end(),
            .offset = std::size_t(e - expected.begin()),
            .expected = e == expected.end() ? -1 : *e,
            .actual = a == actual.end() ? -1 : *a};
}

}  // namespace

machine::machine(const options& opts, const boot_plan& plan)
    : opts_(opts),
      plan_(plan),
      observed_{.layout = plan.layout, .ram = loaded_ram(opts, plan)},
      core_(observed_.ram),
      counter_(core_, opts),
      code_(core_),
      writes_(core_, observed_) {
    attach_uart(core_, opts, observed_);
}

result machine::run() {
    enter_image();
    if (run_startup() && run_main_routine() && opts_.run_kernel) run_kernel();
    return finish();
}

void machine::enter_image() {
    set_entry_registers(core_, opts_);
    stopped_.pc = plan_.entry;
    observed_.entry = capture_state(core_, plan_.entry);
    code_.start(&observed_.cache_events);
}

bool machine::run_startup() {
    if (const auto& layout = plan_.layout) {
        writes_.allow_only(*layout, memory_map::link_address);
        if (!run_to(stop_reason::run_loader, instruction_at(layout->run_loader))) return false;
        observed_.run_loader_entry = capture_state(core_, stopped_.pc);
    } else {
        // Without symbols, run_loader is the first code to run in RAM at or above the link address.
        const std::uint32_t ram_end = memory_map::kseg0_base + opts_.ram_bytes;
        if (!run_to(stop_reason::run_loader, {memory_map::link_address, ram_end})) return false;
    }
    counts_.to_run_loader = counter_.before(stopped_.pc);
    return true;
}

bool machine::run_main_routine() {
    // The copy is done: the loader's code, strings and stream are no longer its to write.
    if (plan_.layout) writes_.allow_only(*plan_.layout, plan_.layout->static_data_start);
    if (!run_to(stop_reason::kernel, instruction_at(memory_map::kernel_address))) return false;
    observed_.kernel_entry = capture_state(core_, stopped_.pc);
    counts_.to_kernel = counter_.before(stopped_.pc);
    if (opts_.expected_kernel)
        observed_.kernel_compare = compare_kernel(opts_.expected_kernel->bytes, observed_);
    return true;
}

// The kernel owns the machine: only its halt is watched for.
void machine::run_kernel() {
    writes_.allow_everything();
    code_.start(nullptr);
    run_to_next_stop();
}

result machine::finish() {
    switch (stopped_.reason) {
        case stop_reason::kernel: observed_.end = end_kind::kernel_entered; break;
        case stop_reason::budget: observed_.end = end_kind::budget; break;
        case stop_reason::halt:
            observed_.end = observed_.kernel_entry ? end_kind::kernel_halted : end_kind::halted;
            observed_.halt_pc = stopped_.pc;
            break;
        default: observed_.end = end_kind::fault; observed_.fault = core_.fault();
    }
    if (counter_.active()) {
        counts_.total = counter_.before(stopped_.pc);
        counts_.at_marks = counter_.at_marks();
        observed_.instructions = counts_;
    }
    observed_.final_state = capture_state(core_, stopped_.pc);
    return std::move(observed_);
}

// Runs until the core is about to execute code in `where`; false if the boot ends before that.
bool machine::run_to(stop_reason goal, address_range where) {
    cpu::hook& hook = core_.on_instruction(
        where, [this, goal](std::uint32_t pc, std::uint32_t) { core_.request_stop(goal, pc); });
    run_to_next_stop();
    core_.remove(hook);
    return stopped_.reason == goal;
}

// Runs on through the stops that are only the board's own bookkeeping.
void machine::run_to_next_stop() {
    using clock = std::chrono::steady_clock;
    for (;;) {
        const auto started = clock::now();
        stopped_ = core_.run_from(stopped_.pc);
        observed_.seconds += std::chrono::duration<double>(clock::now() - started).count();
        if (stopped_.reason == stop_reason::fault) return;
        counter_.resume_at(stopped_.pc);
        if (stopped_.reason == stop_reason::new_code)
            code_.search_page_of(stopped_.pc);
        else if (stopped_.reason != stop_reason::budget || !counter_.step_through_rest_of_budget())
            return;
    }
}

}  // namespace board
