/*
 * Throwing leaves halt_forever without returning, so its noreturn promise holds.
 */
#include "tests/support/halt_double.hpp"

#include "boot/halt.hpp"

extern "C" [[noreturn]] void halt_forever() { throw halted{}; }
