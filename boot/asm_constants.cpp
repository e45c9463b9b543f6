// Turns memory-map constants into preprocessor definitions for the start-up's assembly: the
// build compiles this file to assembly and keeps the lines marked "->" as a generated header,
// so the numbers have one source, boot/memory_map.hpp.
#include "boot/memory_map.hpp"

#define DEFINE(name, value) asm volatile("\n->" #name " %0" ::"i"(static_cast<int32_t>(value)))

extern "C" void asm_constants() {
    DEFINE(CACHE_LINE, memory_map::cache_line);
    DEFINE(CACHE_LINE_MASK, ~(memory_map::cache_line - 1u));
    DEFINE(FIRST_FRAME_OFFSET, memory_map::first_frame_offset);
}
