// The two UART registers the console uses, as 32-bit accesses. The target side
// (uart_registers_target.cpp) reaches the SoC's registers through uncached KSEG1; host tests
// link a fake UART in their place.
#pragma once

#include <stdint.h>

extern "C" {
// One fresh 32-bit load of the line status register.
uint32_t uart_lsr_load();
// One 32-bit store into the transmit holding register.
void uart_thr_store(uint32_t word);
}
