#include "board/uart.hpp"

#include "boot/memory_map.hpp"

namespace board {
namespace {

std::uint32_t load_line_status(const options& opts, result& observed) {
    const std::size_t n = observed.lsr_reads++;
    return n < opts.lsr_script.size() ? opts.lsr_script[n] : memory_map::uart_lsr_thr_empty;
}

void transmit(std::uint32_t word, const options& opts, result& observed) {
    const char character = static_cast<char>(word);
    observed.thr_words.push_back(word);
    observed.console.push_back(character);
    if (opts.on_console) opts.on_console(character);
}

}  // namespace

void attach_uart(cpu& core, const options& opts, result& observed) {
    core.map_device(memory_map::uart_physical, [&](const mips::access_query& a) -> std::uint32_t {
        const std::uint32_t address = memory_map::kseg1_base + a.address;
        if (a.size == 4 && !a.store && address == memory_map::uart_lsr)
            return load_line_status(opts, observed);
        if (a.size == 4 && a.store && address == memory_map::uart_thr)
            transmit(*a.value, opts, observed);
        else
            core.raise_fault("UART: " + std::to_string(a.size) +
                                 (a.store ? "-byte store to" : "-byte load from") +
                                 " a register the board does not model",
                             address, core.pc_of(a));
        return 0;
    });

    // On hardware such an access would reach the data cache instead of the register.
    constexpr std::uint32_t cached_view = memory_map::kseg0_base + memory_map::uart_physical;
    const auto cached_access = [&core](const mips::access_query& a) {
        core.raise_fault("UART: access through cached KSEG0", a.address, core.pc_of(a));
    };
    core.on_load({cached_view, cached_view + page_bytes}, cached_access);
    core.on_store({cached_view, cached_view + page_bytes}, cached_access);
}

}  // namespace board
