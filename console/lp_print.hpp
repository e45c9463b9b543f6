// The formatted-print engine behind console_printf.
#pragma once

#include <stdint.h>

// One argument of the list lp_Print walks: an integer, a character code in its low 8 bits or a
// string's address. 32 bits on the target, where it is exactly the o32 variadic word; as wide as
// an address on a host, where only its low 32 bits count for numbers and characters.
using argument_word = uintptr_t;

#if defined(__mips__)
static_assert(sizeof(argument_word) == 4);
#endif

// The longest stretch of plain text and the longest field lp_Print sends; anything longer makes
// the fatal stop.
inline constexpr int32_t print_field_limit = 256;

// Prints `format` through console_write: each stretch of plain text and each field in one call,
// then a closing run of one NUL. Each conversion that takes an argument takes the next word of
// `arguments`. A stretch or field over print_field_limit characters sends
// "fatal error in lp_Print!" and never returns.
extern "C" void lp_Print(const char* format, const argument_word* arguments);
