#include "image/elf_writer.hpp"

#include <elf.h>

#include <algorithm>
#include <array>
#include <string_view>

#include "boot/memory_map.hpp"
#include "host/byte_order.hpp"

namespace mkimage {
namespace {

// The ELF32 structures as the format fixes them; each is stored field by field, big-endian.
static_assert(sizeof(Elf32_Ehdr) == 52);
static_assert(sizeof(Elf32_Phdr) == 32);
static_assert(sizeof(Elf32_Shdr) == 40);
static_assert(sizeof(Elf32_Sym) == 16);

constexpr uint32_t segment_offset = 0x1000;
constexpr uint32_t segment_alignment = 0x1000;
constexpr uint32_t table_alignment = 4;

// Section indices.
constexpr uint16_t text_index = 1;
constexpr uint16_t symtab_index = 2;
constexpr uint16_t strtab_index = 3;
constexpr uint16_t shstrtab_index = 4;
constexpr uint16_t section_count = 5;

// Section names, each behind a leading zero byte, at the offsets sh_name gives.
constexpr std::string_view shstrtab{"\0.symtab\0.strtab\0.shstrtab\0.text\0", 33};
constexpr uint32_t name_symtab = 1, name_strtab = 9, name_shstrtab = 17, name_text = 27;
static_assert(shstrtab.substr(name_symtab, 8) == std::string_view(".symtab\0", 8));
static_assert(shstrtab.substr(name_strtab, 8) == std::string_view(".strtab\0", 8));
static_assert(shstrtab.substr(name_shstrtab, 10) == std::string_view(".shstrtab\0", 10));
static_assert(shstrtab.substr(name_text, 6) == std::string_view(".text\0", 6));

// Symbol names.
constexpr std::string_view strtab{
    "\0startup\0_binary_loader_bin_size\0_binary_loader_bin_start\0_binary_loader_bin_end\0", 81};
constexpr uint32_t name_startup = 1, name_bin_size = 9, name_bin_start = 33, name_bin_end = 58;
static_assert(strtab.substr(name_startup, 8) == std::string_view("startup\0", 8));
static_assert(strtab.substr(name_bin_size, 24) ==
              std::string_view("_binary_loader_bin_size\0", 24));
static_assert(strtab.substr(name_bin_start, 25) ==
              std::string_view("_binary_loader_bin_start\0", 25));
static_assert(strtab.substr(name_bin_end, 23) == std::string_view("_binary_loader_bin_end\0", 23));

constexpr uint32_t symbol_count = 6;
constexpr uint32_t first_global_symbol = 2;
constexpr uint32_t symtab_size = symbol_count * sizeof(Elf32_Sym);
static_assert(symtab_size == 96);

constexpr uint32_t align_up(uint32_t v, uint32_t a) { return (v + a - 1) / a * a; }

void put(std::span<uint8_t> out, size_t at, const Elf32_Ehdr& h) {
    std::copy(std::begin(h.e_ident), std::end(h.e_ident), out.begin() + at);
    host::store_be16(out, at + 16, h.e_type);
    host::store_be16(out, at + 18, h.e_machine);
    host::store_be32(out, at + 20, h.e_version);
    host::store_be32(out, at + 24, h.e_entry);
    host::store_be32(out, at + 28, h.e_phoff);
    host::store_be32(out, at + 32, h.e_shoff);
    host::store_be32(out, at + 36, h.e_flags);
    host::store_be16(out, at + 40, h.e_ehsize);
    host::store_be16(out, at + 42, h.e_phentsize);
    host::store_be16(out, at + 44, h.e_phnum);
    host::store_be16(out, at + 46, h.e_shentsize);
    host::store_be16(out, at + 48, h.e_shnum);
    host::store_be16(out, at + 50, h.e_shstrndx);
}

void put(std::span<uint8_t> out, size_t at, const Elf32_Phdr& p) {
    host::store_be32(out, at + 0, p.p_type);
    host::store_be32(out, at + 4, p.p_offset);
    host::store_be32(out, at + 8, p.p_vaddr);
    host::store_be32(out, at + 12, p.p_paddr);
    host::store_be32(out, at + 16, p.p_filesz);
    host::store_be32(out, at + 20, p.p_memsz);
    host::store_be32(out, at + 24, p.p_flags);
    host::store_be32(out, at + 28, p.p_align);
}

void put(std::span<uint8_t> out, size_t at, const Elf32_Shdr& s) {
    host::store_be32(out, at + 0, s.sh_name);
    host::store_be32(out, at + 4, s.sh_type);
    host::store_be32(out, at + 8, s.sh_flags);
    host::store_be32(out, at + 12, s.sh_addr);
    host::store_be32(out, at + 16, s.sh_offset);
    host::store_be32(out, at + 20, s.sh_size);
    host::store_be32(out, at + 24, s.sh_link);
    host::store_be32(out, at + 28, s.sh_info);
    host::store_be32(out, at + 32, s.sh_addralign);
    host::store_be32(out, at + 36, s.sh_entsize);
}

void put(std::span<uint8_t> out, size_t at, const Elf32_Sym& s) {
    host::store_be32(out, at + 0, s.st_name);
    host::store_be32(out, at + 4, s.st_value);
    host::store_be32(out, at + 8, s.st_size);
    out[at + 12] = s.st_info;
    out[at + 13] = s.st_other;
    host::store_be16(out, at + 14, s.st_shndx);
}

Elf32_Ehdr elf_header(const boot_elf_layout& l) {
    Elf32_Ehdr h{};
    h.e_ident[EI_MAG0] = ELFMAG0;
    h.e_ident[EI_MAG1] = ELFMAG1;
    h.e_ident[EI_MAG2] = ELFMAG2;
    h.e_ident[EI_MAG3] = ELFMAG3;
    h.e_ident[EI_CLASS] = ELFCLASS32;
    h.e_ident[EI_DATA] = ELFDATA2MSB;
    h.e_ident[EI_VERSION] = EV_CURRENT;
    h.e_ident[EI_OSABI] = ELFOSABI_SYSV;
    h.e_ident[EI_ABIVERSION] = 0;
    h.e_type = ET_EXEC;
    h.e_machine = EM_MIPS;
    h.e_version = EV_CURRENT;
    h.e_entry = memory_map::load_address;
    h.e_phoff = sizeof(Elf32_Ehdr);
    h.e_shoff = l.shdr_offset;
    h.e_flags = 0;  // no architecture level, ABI or PIC flag
    h.e_ehsize = sizeof(Elf32_Ehdr);
    h.e_phentsize = sizeof(Elf32_Phdr);
    h.e_phnum = 1;
    h.e_shentsize = sizeof(Elf32_Shdr);
    h.e_shnum = section_count;
    h.e_shstrndx = shstrtab_index;
    return h;
}

Elf32_Phdr program_header(const boot_elf_layout& l) {
    Elf32_Phdr p{};
    p.p_type = PT_LOAD;
    p.p_offset = l.segment_offset;
    p.p_vaddr = memory_map::load_address;
    p.p_paddr = memory_map::load_address;  // the KSEG0 address, as the boot firmware expects
    p.p_filesz = l.image_size;
    p.p_memsz = l.image_size;  // nothing zero-filled
    p.p_flags = PF_R | PF_X;
    p.p_align = segment_alignment;
    return p;
}

std::array<Elf32_Shdr, section_count> section_headers(const boot_elf_layout& l) {
    std::array<Elf32_Shdr, section_count> s{};
    s[text_index] = {.sh_name = name_text,
                     .sh_type = SHT_PROGBITS,
                     .sh_flags = SHF_ALLOC | SHF_EXECINSTR,
                     .sh_addr = memory_map::load_address,
                     .sh_offset = l.segment_offset,
                     .sh_size = l.image_size,
                     .sh_addralign = 1};
    s[symtab_index] = {.sh_name = name_symtab,
                       .sh_type = SHT_SYMTAB,
                       .sh_offset = l.symtab_offset,
                       .sh_size = symtab_size,
                       .sh_link = strtab_index,
                       .sh_info = first_global_symbol,
                       .sh_addralign = 4,
                       .sh_entsize = sizeof(Elf32_Sym)};
    s[strtab_index] = {.sh_name = name_strtab,
                       .sh_type = SHT_STRTAB,
                       .sh_offset = l.strtab_offset,
                       .sh_size = static_cast<uint32_t>(strtab.size()),
                       .sh_addralign = 1};
    s[shstrtab_index] = {.sh_name = name_shstrtab,
                         .sh_type = SHT_STRTAB,
                         .sh_offset = l.shstrtab_offset,
                         .sh_size = static_cast<uint32_t>(shstrtab.size()),
                         .sh_addralign = 1};
    return s;
}

std::array<Elf32_Sym, symbol_count> symbols(const boot_elf_layout& l) {
    constexpr uint8_t global = ELF32_ST_INFO(STB_GLOBAL, STT_NOTYPE);
    const uint32_t start = memory_map::load_address;
    return {{
        {0, 0, 0, ELF32_ST_INFO(STB_LOCAL, STT_NOTYPE), STV_DEFAULT, SHN_UNDEF},
        {0, start, 0, ELF32_ST_INFO(STB_LOCAL, STT_SECTION), STV_DEFAULT, text_index},
        {name_startup, start, 0, global, STV_DEFAULT, text_index},
        // A size, not an address.
        {name_bin_size, l.image_size, 0, global, STV_DEFAULT, SHN_ABS},
        {name_bin_start, start, 0, global, STV_DEFAULT, text_index},
        {name_bin_end, start + l.image_size, 0, global, STV_DEFAULT, text_index},
    }};
}

}  // namespace

boot_elf_layout boot_elf_layout_for(uint32_t image_size) {
    boot_elf_layout l{};
    l.image_size = image_size;
    l.segment_offset = segment_offset;
    l.symtab_offset = align_up(segment_offset + image_size, table_alignment);
    l.strtab_offset = l.symtab_offset + symtab_size;
    l.shstrtab_offset = l.strtab_offset + static_cast<uint32_t>(strtab.size());
    l.shdr_offset =
        align_up(l.shstrtab_offset + static_cast<uint32_t>(shstrtab.size()), table_alignment);
    l.file_size = l.shdr_offset + section_count * sizeof(Elf32_Shdr);
    return l;
}

std::vector<uint8_t> write_boot_elf(std::span<const uint8_t> raw_image) {
    const boot_elf_layout l = boot_elf_layout_for(static_cast<uint32_t>(raw_image.size()));
    std::vector<uint8_t> file(l.file_size, 0);  // every gap is zero fill

    put(file, 0, elf_header(l));
    put(file, sizeof(Elf32_Ehdr), program_header(l));
    std::copy(raw_image.begin(), raw_image.end(), file.begin() + l.segment_offset);
    const auto syms = symbols(l);
    for (size_t i = 0; i < syms.size(); ++i)
        put(file, l.symtab_offset + i * sizeof(Elf32_Sym), syms[i]);
    std::copy(strtab.begin(), strtab.end(), file.begin() + l.strtab_offset);
    std::copy(shstrtab.begin(), shstrtab.end(), file.begin() + l.shstrtab_offset);
    const auto sections = section_headers(l);
    for (size_t i = 0; i < sections.size(); ++i)
        put(file, l.shdr_offset + i * sizeof(Elf32_Shdr), sections[i]);
    return file;
}

}  // namespace mkimage
