// Fixtures of the board tests: the MIPS programs of the target build, an ELF writer that
// wraps raw bytes as a boot image, and symbol lookup in the programs' linked ELFs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "board/board.hpp"

namespace board_test {

inline constexpr std::uint32_t load_address = 0x80060000u;

std::filesystem::path target_path(const std::string& relative);
std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path);

struct segment {
    std::uint32_t vaddr = 0;
    std::vector<std::uint8_t> bytes;
    std::uint32_t memsz = 0;  // 0: the size of bytes
};

// ELF32 big-endian MIPS executable: header, program headers, each segment at a page offset.
std::vector<std::uint8_t> make_elf(std::uint32_t entry, const std::vector<segment>& segments);

// A test program (tests/board/NAME.bin) wrapped as a boot image with one segment at `at`.
host::file_image program_image(const std::string& name, std::uint32_t at = load_address);
host::file_image program_symbols(const std::string& name);  // NAME.elf
std::uint32_t symbol(const std::string& program, const std::string& name);

// The 64 bytes that fake_loader leaves as its kernel: "b . ; nop", then its own loaded bytes.
std::vector<std::uint8_t> fake_kernel();

// Options that boot the program, with a small RAM that still holds the link region.
board::options boot(const std::string& program);

}  // namespace board_test
