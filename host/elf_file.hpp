// Reading of ELF32 big-endian MIPS files: the PT_LOAD segments and entry of a boot image, and
// the symbol table of a linked loader. Every problem is a tool_error naming the file.
#pragma once

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "host/file_io.hpp"

namespace host {

struct elf_segment {
    std::uint32_t vaddr = 0;
    std::uint32_t memsz = 0;
    std::span<const std::uint8_t> bytes;  // p_filesz bytes of the file; the rest is zero-filled
};

struct elf_executable {
    std::uint32_t entry = 0;
    std::vector<elf_segment> segments;
};

bool has_elf_magic(std::span<const uint8_t> bytes);

// The header checks a boot firmware makes: magic, class, byte order, machine, program headers
// and PT_LOAD segments inside the file.
elf_executable read_executable(const file_image& file);

// Every defined symbol of the SHT_SYMTAB section, by name.
std::map<std::string, std::uint32_t> read_symbols(const file_image& file);

}  // namespace host
