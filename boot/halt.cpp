#include "boot/halt.hpp"

// A branch to itself with interrupts off: nothing leads out of it.
extern "C" [[noreturn]] void halt_forever() {
    for (;;) {
        asm volatile("1: b 1b\n\tnop" ::: "memory");
    }
}
