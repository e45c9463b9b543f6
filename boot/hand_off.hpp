// The jump into the kernel: a plain jump, without linking, with the boot arguments in a0-a3.
#pragma once

#include <stdint.h>

[[noreturn]] inline void hand_off(uint32_t entry, uint32_t a0, uint32_t a1, uint32_t a2,
                                  uint32_t a3) {
    register uint32_t arg0 asm("a0") = a0;
    register uint32_t arg1 asm("a1") = a1;
    register uint32_t arg2 asm("a2") = a2;
    register uint32_t arg3 asm("a3") = a3;
    asm volatile(".set push\n\t.set noreorder\n\tjr %4\n\tnop\n\t.set pop"
                 :
                 : "r"(arg0), "r"(arg1), "r"(arg2), "r"(arg3), "r"(entry)
                 : "memory");
    __builtin_unreachable();
}
