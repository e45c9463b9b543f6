#include "boot/memory_map.hpp"
#include "console/uart_registers.hpp"

// Volatile, so that every poll is a fresh load and every store happens, in program order.
// KSEG1 is uncached: no barrier is needed around these accesses.
extern "C" uint32_t uart_lsr_load() {
    return *reinterpret_cast<volatile uint32_t*>(memory_map::uart_lsr);
}

extern "C" void uart_thr_store(uint32_t word) {
    *reinterpret_cast<volatile uint32_t*>(memory_map::uart_thr) = word;
}
