// An ELF32 big-endian reader of the tests' own, independent of the image builder's writer:
// every header field, every section and every symbol, read back from the file's bytes.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace image_test {

struct elf_header {
    std::array<uint8_t, 16> ident;
    uint16_t type, machine;
    uint32_t version, entry, phoff, shoff, flags;
    uint16_t ehsize, phentsize, phnum, shentsize, shnum, shstrndx;
};

struct program_header {
    uint32_t type, offset, vaddr, paddr, filesz, memsz, flags, align;
};

struct section_header {
    uint32_t name, type, flags, addr, offset, size, link, info, addralign, entsize;
    bool operator==(const section_header&) const = default;
};

struct symbol {
    uint32_t name, value, size;
    uint8_t info, other;
    uint16_t shndx;
    std::string name_text;
};

struct elf_file {
    std::vector<uint8_t> bytes;
    elf_header header;
    std::vector<program_header> programs;
    std::vector<section_header> sections;
    std::vector<symbol> symbols;  // of the first SHT_SYMTAB section, in index order

    std::span<const uint8_t> section_bytes(size_t index) const;
    std::string section_name(size_t index) const;
    std::optional<uint32_t> symbol_value(const std::string& name) const;  // defined symbols only
};

// Throws std::runtime_error when the bytes are not a well-formed big-endian ELF32 file.
elf_file parse_elf(std::vector<uint8_t> bytes);
elf_file read_elf(const std::filesystem::path& path);

}  // namespace image_test
