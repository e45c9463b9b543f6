// The sample kernel: prints its boot arguments, checks the checksum of its own bytes and
// halts. It shares nothing with the loader but the memory map's constants.
#include <stdint.h>

#include "boot/memory_map.hpp"

extern "C" {
extern const uint32_t kernel_start[];          // its first byte, link layout
extern const uint32_t sample_kernel_checksum;  // header word 2
extern const uint32_t sample_kernel_size;      // header word 3
[[noreturn]] void sample_kernel_main(uint32_t a0, uint32_t a1, uint32_t a2, uint32_t a3);
}

namespace {

constexpr uint32_t checksum_word_index = 2;
constexpr uint32_t fnv_offset_basis = 2166136261u;
constexpr uint32_t fnv_prime = 16777619u;

volatile uint32_t& uart_register(uint32_t address) {
    return *reinterpret_cast<volatile uint32_t*>(address);
}

void put(char c) {
    while ((uart_register(memory_map::uart_lsr) & memory_map::uart_lsr_thr_empty) == 0) {
    }
    uart_register(memory_map::uart_thr) =
        static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(c)));
    while ((uart_register(memory_map::uart_lsr) & memory_map::uart_lsr_thr_empty) == 0) {
    }
}

// Lines end in LF, sent as LF then CR.
void print(const char* s) {
    for (; *s != '\0'; ++s) {
        put(*s);
        if (*s == '\n') put('\r');
    }
}

void print_hex(uint32_t v) {
    for (int shift = 28; shift >= 0; shift -= 4) put("0123456789abcdef"[(v >> shift) & 15u]);
}

void print_decimal(uint32_t v) {
    char digits[10];
    int n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10u);
        v /= 10u;
    } while (v != 0);
    while (n > 0) put(digits[--n]);
}

// FNV-1a over the image's 32-bit words, the checksum word taken as zero.
uint32_t image_checksum() {
    uint32_t h = fnv_offset_basis;
    const uint32_t words = sample_kernel_size / 4u;
    for (uint32_t i = 0; i < words; ++i) {
        const uint32_t w = i == checksum_word_index ? 0u : kernel_start[i];
        h = (h ^ w) * fnv_prime;
    }
    return h;
}

[[noreturn]] void halt() {
    for (;;) asm volatile("1: b 1b\n\tnop" ::: "memory");
}

}  // namespace

extern "C" [[noreturn]] void sample_kernel_main(uint32_t a0, uint32_t a1, uint32_t a2,
                                                uint32_t a3) {
    print("Sample kernel: a0=");
    print_hex(a0);
    print(" a1=");
    print_hex(a1);
    print(" a2=");
    print_hex(a2);
    print(" a3=");
    print_hex(a3);
    print("\n");
    const uint32_t sum = image_checksum();
    print("Checksum of ");
    print_decimal(sample_kernel_size);
    print(" bytes: ");
    print_hex(sum);
    if (sum == sample_kernel_checksum) {
        print(", good\n");
    } else {
        print(", bad (expected ");
        print_hex(sample_kernel_checksum);
        print(")\n");
    }
    print("Sample kernel halted.\n");
    halt();
}
