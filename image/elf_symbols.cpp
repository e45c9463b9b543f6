#include "image/elf_symbols.hpp"

#include "image/byte_order.hpp"
#include "image/file_io.hpp"
#include "image/text.hpp"
#include "image/tool_error.hpp"

#include <elf.h>

#include <span>
#include <vector>

namespace mkimage {
namespace {

// Section header fields used here, as offsets in a 40-byte ELF32 section header.
constexpr size_t sh_type_at = 4, sh_offset_at = 16, sh_size_at = 20, sh_link_at = 24,
                 sh_entsize_at = 36;
// Header fields: e_shoff, e_shentsize, e_shnum.
constexpr size_t e_shoff_at = 32, e_shentsize_at = 46, e_shnum_at = 48;
// Symbol fields: st_name, st_value, st_shndx.
constexpr size_t st_name_at = 0, st_value_at = 4, st_shndx_at = 14;

constexpr uint64_t linked_loader_limit = 256u << 20;

}  // namespace

std::map<std::string, uint32_t> read_elf_symbols(const std::filesystem::path& path) {
    const std::vector<uint8_t> file = read_file(path, "ELF file", linked_loader_limit);
    const std::span<const uint8_t> f(file);
    auto bad = [&](const std::string& what) {
        return tool_error("ELF file " + quoted(path) + ": " + what);
    };
    auto need = [&](uint64_t offset, uint64_t size) {
        if (offset + size > f.size()) throw bad("truncated");
    };

    need(0, sizeof(Elf32_Ehdr));
    if (f[EI_MAG0] != ELFMAG0 || f[EI_MAG1] != ELFMAG1 || f[EI_MAG2] != ELFMAG2 ||
        f[EI_MAG3] != ELFMAG3 || f[EI_CLASS] != ELFCLASS32 || f[EI_DATA] != ELFDATA2MSB)
        throw bad("not a big-endian ELF32 file");

    const uint32_t shoff = load_be32(f, e_shoff_at);
    const uint16_t shentsize = load_be16(f, e_shentsize_at);
    const uint16_t shnum = load_be16(f, e_shnum_at);
    if (shentsize != sizeof(Elf32_Shdr)) throw bad("unexpected section header size");
    need(shoff, uint64_t{shnum} * shentsize);
    auto section = [&](uint32_t index) { return f.subspan(shoff + index * shentsize, shentsize); };

    std::map<std::string, uint32_t> symbols;
    bool found = false;
    for (uint16_t i = 0; i < shnum; ++i) {
        const auto sh = section(i);
        if (load_be32(sh, sh_type_at) != SHT_SYMTAB) continue;
        found = true;
        const uint32_t offset = load_be32(sh, sh_offset_at);
        const uint32_t size = load_be32(sh, sh_size_at);
        const uint32_t entsize = load_be32(sh, sh_entsize_at);
        const uint32_t link = load_be32(sh, sh_link_at);
        if (entsize != sizeof(Elf32_Sym) || link >= shnum) throw bad("malformed symbol table");
        need(offset, size);
        const auto strsh = section(link);
        const uint32_t str_offset = load_be32(strsh, sh_offset_at);
        const uint32_t str_size = load_be32(strsh, sh_size_at);
        need(str_offset, str_size);
        const auto strings = f.subspan(str_offset, str_size);

        for (uint32_t at = 0; at + entsize <= size; at += entsize) {
            const auto sym = f.subspan(offset + at, entsize);
            if (load_be16(sym, st_shndx_at) == SHN_UNDEF) continue;
            const uint32_t name = load_be32(sym, st_name_at);
            if (name == 0 || name >= strings.size()) continue;
            std::string n;
            for (uint32_t k = name; k < strings.size() && strings[k] != 0; ++k)
                n.push_back(static_cast<char>(strings[k]));
            symbols[n] = load_be32(sym, st_value_at);
        }
    }
    if (!found) throw bad("has no symbol table");
    return symbols;
}

}  // namespace mkimage
