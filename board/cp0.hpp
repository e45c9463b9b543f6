// The system control registers. Unicorn has ids for few of them, so mtc0 and mfc0 instructions
// in the boot ROM write and read them.
#pragma once

#include <cstdint>

#include "board/cpu.hpp"

namespace board {

enum class cp0 : std::uint32_t {
    count = 9,
    compare = 11,
    status = 12,
    cause = 13,
    config = 16,
    watch_lo = 18,
    watch_hi = 19,
};

inline constexpr std::uint32_t status_ksu = 0x18, status_erl_exl = 0x06;
constexpr bool is_kernel_mode(std::uint32_t status) {
    return (status & status_ksu) == 0 || (status & status_erl_exl) != 0;
}

// Uses t0.
void write_cp0(cpu& core, cp0 reg, std::uint32_t value);

// Every register of a core that stands before the instruction at pc; the core stays as it is.
cpu_state capture_state(cpu& core, std::uint32_t pc);

}  // namespace board
