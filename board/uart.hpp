// The SoC's UART as far as the loader relies on it: 32-bit stores to THR and loads of LSR, through
// uncached KSEG1. Any other access is a fault.
#pragma once

#include "board/cpu.hpp"

namespace board {

// Notes the console bytes, the THR words and the LSR loads in `observed`.
void attach_uart(cpu& core, const options& opts, result& observed);

}  // namespace board
