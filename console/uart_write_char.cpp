#include "boot/memory_map.hpp"
#include "console/console_write.hpp"
#include "console/uart_registers.hpp"

namespace {

// Polls the line status until the transmit holding register is empty; no time-out.
void wait_transmitter_empty() {
    while ((uart_lsr_load() & memory_map::uart_lsr_thr_empty) == 0) {
    }
}

}  // namespace

extern "C" void uart_write_char(int8_t character) {
    wait_transmitter_empty();
    // Bits 8-31 of the stored word are copies of the character's bit 7.
    uart_thr_store(static_cast<uint32_t>(static_cast<int32_t>(character)));
    wait_transmitter_empty();
}
