#include <stdarg.h>

#include "console/console.hpp"

// Under o32 the caller's argument area holds the words after `format` consecutively (va_start
// stores a1-a3 into their home slots), and a va_list is a plain pointer to the next of them.
extern "C" void console_printf(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    lp_Print(format, static_cast<const argument_word*>(static_cast<const void*>(arguments)));
    va_end(arguments);
}
