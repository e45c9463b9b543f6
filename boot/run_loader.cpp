// The main routine: from the start-up's jump to the kernel's first instruction.
#include "boot/cache.hpp"
#include "boot/halt.hpp"
#include "boot/hand_off.hpp"
#include "boot/memory_map.hpp"
#include "console/console.hpp"
#include "lzma/lzma_decode.hpp"
#include "lzma/static_data.hpp"
#include "lzma/stream_header.hpp"

// Bounds of the compressed kernel stream, fixed by the link.
extern "C" const uint8_t stream_start[];
extern "C" const uint8_t image_end[];

namespace {

// Keeps the static-data stores in the routine's order: the compiler moves no memory access
// across it.
inline void in_order() { asm volatile("" ::: "memory"); }

[[noreturn]] void halt_system() {
    console_printf("\nSystem halted!\n");
    halt_forever();
}

// Write the kernel back from the data cache and invalidate its instruction-cache lines, from
// the line of its first byte to the line of its last byte, both included.
void maintain_kernel_caches(uint32_t kernel, uint32_t size) {
    constexpr uint32_t line_mask = ~(memory_map::cache_line - 1u);
    const uint32_t last = (kernel + size - 1u) & line_mask;
    for (uint32_t line = kernel & line_mask;; line += memory_map::cache_line) {
        cache::writeback_invalidate_data_line(line);
        cache::invalidate_instruction_line(line);
        if (line == last) break;
    }
}

}  // namespace

extern "C" [[noreturn]] void run_loader(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3) {
    // The boot arguments wait in this frame for the hand-off.
    volatile uint32_t boot_arguments[4] = {a0, a1, a2, a3};

    console_printf("\n\nLumaret kernel loader for AR7XXX/AR9XXX\n");
    console_printf("This image carries an LZMA-compressed kernel for this board.\n");

    kernel_load_address = memory_map::kernel_address;
    in_order();
    payload_cursor = stream_start;
    in_order();
    payload_remaining = static_cast<uint32_t>(image_end - stream_start);

    // Refused as well: a stream too short to hold its header (nothing behind the image is read).
    if (!read_stream_header()) {
        console_printf("Incorrect LZMA stream properties!\n");
        halt_system();
    }
    if (!memory_map::kernel_size_allowed(unpacked_size)) {
        console_printf("Incorrect kernel size!\n");
        halt_system();
    }

    console_printf("Decompressing kernel... ");
    decoder_setup.table_address = probability_table;
    in_order();
    const decode_result result =
        lzma_decode(decoder_setup, payload_cursor, payload_cursor + payload_remaining,
                    reinterpret_cast<uint8_t*>(kernel_load_address), unpacked_size);
    if (result != decode_result::success) {
        console_printf("failed, ");
        console_printf("data error!\n");
        halt_system();
    }
    console_printf("done!\n");

    const uint32_t kernel = kernel_load_address;
    maintain_kernel_caches(kernel, unpacked_size);

    console_printf("Starting kernel at %08x...\n\n", kernel);
    hand_off(kernel, boot_arguments[0], boot_arguments[1], boot_arguments[2], boot_arguments[3]);
}
