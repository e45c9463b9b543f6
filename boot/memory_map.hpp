// The loader's memory map: every fixed address and size of the design, in one place.
// The link-time addresses that follow from the image (stream start, image end, static data,
// stack top, probability_table) are symbols of the link layout in image/loader.ld.
#pragma once

#include <stdint.h>

namespace memory_map {

// Where the loader runs; its first byte is the first instruction of `startup`.
inline constexpr uint32_t link_address = 0x81800000u;
// Where the boot firmware places the boot image's segment and enters it.
inline constexpr uint32_t load_address = 0x80060000u;
// Where the kernel is decoded and entered: the load address, reused.
inline constexpr uint32_t kernel_address = load_address;
// The kernel must end at or below the link address.
inline constexpr uint32_t kernel_size_limit = link_address - kernel_address;
// A kernel of size 0 would leave the cache loop without an end, and one above the limit would be
// decoded over the running loader.
constexpr bool kernel_size_allowed(uint32_t size) { return size != 0 && size <= kernel_size_limit; }
// The image (and the up to 31 bytes the copy reads behind it) must end there too.
inline constexpr uint32_t image_size_limit = link_address - load_address;

// KSEG0 (cached) and KSEG1 (uncached) windows onto physical memory.
inline constexpr uint32_t kseg0_base = 0x80000000u;
inline constexpr uint32_t kseg1_base = 0xA0000000u;
inline constexpr uint32_t segment_size = 0x20000000u;

// The physical address behind a KSEG0 or KSEG1 address; any other address is returned as is.
constexpr uint32_t physical_address(uint32_t address) {
    return address >= kseg0_base && address < kseg1_base + segment_size
               ? (address - kseg0_base) % segment_size
               : address;
}

// The SoC UART (16550 layout, registers 4 bytes apart), reached through KSEG1.
inline constexpr uint32_t uart_physical = 0x18020000u;
inline constexpr uint32_t uart_thr = kseg1_base + uart_physical + 0x00u;
inline constexpr uint32_t uart_lsr = kseg1_base + uart_physical + 0x14u;
inline constexpr uint32_t uart_lsr_thr_empty = 0x20u;

// Primary cache line size, fixed by the design, never read from Config1.
inline constexpr uint32_t cache_line = 32u;

// Behind the image: static data (eight words), then the stack, then probability_table.
inline constexpr uint32_t static_data_alignment = 32u;
inline constexpr uint32_t static_data_size = 32u;
inline constexpr uint32_t stack_size = 8192u;
inline constexpr uint32_t first_frame_offset = 16u;  // first stack pointer below the stack top

static_assert(kernel_size_limit == 24772608u);
static_assert(uart_thr == 0xB8020000u && uart_lsr == 0xB8020014u);
static_assert(physical_address(kernel_address) == 0x00060000u);
static_assert(physical_address(uart_thr) == uart_physical);
static_assert(physical_address(0x00001000u) == 0x00001000u);

}  // namespace memory_map
