// console_printf: the loader's formatted console output, through lp_Print.
#pragma once

#include "console/lp_print.hpp"

#if defined(__mips__)

// The o32 variadic list is already what lp_Print walks: consecutive 32-bit words.
extern "C" void console_printf(const char* format, ...);

#else

#include <type_traits>

// On a host, variadic arguments are not consecutive words in memory, and addresses are wider
// than 32 bits: the arguments are laid out as an array of argument_word here, integers as their
// 32-bit two's-complement words, pointers as their addresses.
namespace console_detail {

template <typename Argument>
argument_word to_argument_word(Argument argument) {
    if constexpr (std::is_pointer_v<Argument>) {
        return reinterpret_cast<argument_word>(argument);
    } else {
        static_assert(std::is_integral_v<Argument> || std::is_enum_v<Argument>,
                      "console_printf takes integers, characters and string addresses");
        return static_cast<argument_word>(static_cast<uint32_t>(argument));
    }
}

}  // namespace console_detail

template <typename... Arguments>
void console_printf(const char* format, Arguments... arguments) {
    const argument_word words[sizeof...(Arguments) + 1] = {
        console_detail::to_argument_word(arguments)..., 0};
    lp_Print(format, words);
}

#endif
