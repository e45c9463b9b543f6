// Primary-cache maintenance by virtual address, one line at a time.
#pragma once

#include <stdint.h>

namespace cache {

inline constexpr unsigned data_hit_writeback_invalidate = 0x15;
inline constexpr unsigned instruction_hit_invalidate = 0x10;

// Write a data-cache line back to memory and drop it.
inline void writeback_invalidate_data_line(uint32_t address) {
    asm volatile("cache %0, 0(%1)" ::"i"(data_hit_writeback_invalidate), "r"(address) : "memory");
}

// Drop an instruction-cache line, so that the next fetch reads memory.
inline void invalidate_instruction_line(uint32_t address) {
    asm volatile("cache %0, 0(%1)" ::"i"(instruction_hit_invalidate), "r"(address) : "memory");
}

}  // namespace cache
