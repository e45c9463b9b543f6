// The boot image file: the raw loader image as the one loadable segment of a big-endian MIPS
// ELF32 executable at the load address, with exactly five sections and six symbols.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace mkimage {

// Where each part of the boot image file lies, for a raw loader image of `image_size` bytes.
struct boot_elf_layout {
    uint32_t image_size;
    uint32_t segment_offset;  // 0x1000
    uint32_t symtab_offset;   // first multiple of 4 behind the segment
    uint32_t strtab_offset;
    uint32_t shstrtab_offset;
    uint32_t shdr_offset;  // section header table, first multiple of 4 behind .shstrtab
    uint32_t file_size;    // the file ends with the section header table
};

boot_elf_layout boot_elf_layout_for(uint32_t image_size);

// The complete file.
std::vector<uint8_t> write_boot_elf(std::span<const uint8_t> raw_image);

}  // namespace mkimage
