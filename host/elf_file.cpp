/*
 * Checks an ELF file's identity, then walks one of its two tables: program headers for the
 * loadable segments, or section headers for the symbols. Both readers fetch header fields through
 * `reader`, which turns an access beyond the file into a tool_error with the file's name. Whole
 * tables and segments are range-checked before they are walked or handed out. Segment contents are
 * not copied, so the file_image must outlive the elf_executable made from it.
 */
#include "host/elf_file.hpp"

#include <elf.h>

#include <algorithm>
#include <cstring>

#include "host/byte_order.hpp"
#include "host/tool_error.hpp"

namespace host {
namespace {

constexpr std::size_t ehdr_size = sizeof(Elf32_Ehdr);
constexpr std::size_t phdr_size = sizeof(Elf32_Phdr);
constexpr std::size_t shdr_size = sizeof(Elf32_Shdr);
constexpr std::size_t sym_size = sizeof(Elf32_Sym);
// The numeric field offsets used below (24 for e_entry, 16 for p_filesz) assume exactly these
// layouts.
static_assert(ehdr_size == 52 && phdr_size == 32 && shdr_size == 40 && sym_size == 16);

// Big-endian fields of a file, every read bounds-checked.
class reader {
public:
    explicit reader(const file_image& f) : file_(f) {}
    std::uint32_t u32(std::size_t off, const char* what) const {
        need(off, 4, what);
        return load_be32(file_.bytes, off);
    }
    std::uint16_t u16(std::size_t off, const char* what) const {
        need(off, 2, what);
        return load_be16(file_.bytes, off);
    }
    // Comparing n with what is left after `off` avoids a sum that could wrap. In a file of 100
    // bytes, off 98 and n 4 fail because 4 > 2; the first test keeps the subtraction from going
    // below zero.
    void need(std::size_t off, std::size_t n, const char* what) const {
        if (off > file_.bytes.size() || n > file_.bytes.size() - off)
            fail(std::string("truncated file: ") + what + " lies beyond the end of the file");
    }
    [[noreturn]] void fail(const std::string& problem) const {
        throw tool_error(file_.name + ": " + problem);
    }
    const file_image& file() const { return file_; }

private:
    // A reference, so the reader must not outlive the file_image.
    const file_image& file_;
};

void check_ident(const reader& r) {
    const auto& b = r.file().bytes;
    if (!has_elf_magic(b)) r.fail("not an ELF file");
    // The magic vouches for only 4 bytes; this must come before b[4] and b[5] are read directly.
    r.need(0, ehdr_size, "the ELF header");
    if (b[4] != ELFCLASS32) r.fail("not a 32-bit ELF file (class " + std::to_string(b[4]) + ")");
    if (b[5] != ELFDATA2MSB)
        r.fail("not a big-endian ELF file (data encoding " + std::to_string(b[5]) + ")");
    const std::uint16_t machine = r.u16(18, "e_machine");
    if (machine != EM_MIPS) r.fail("not a MIPS ELF file (machine " + std::to_string(machine) + ")");
}

}  // namespace

bool has_elf_magic(std::span<const uint8_t> bytes) {
    return bytes.size() >= SELFMAG && std::memcmp(bytes.data(), ELFMAG, SELFMAG) == 0;
}

elf_executable read_executable(const file_image& file) {
    const reader r(file);
    check_ident(r);
    elf_executable exe;
    exe.entry = r.u32(24, "e_entry");
    const std::uint32_t phoff = r.u32(28, "e_phoff");
    const std::uint16_t phentsize = r.u16(42, "e_phentsize");
    const std::uint16_t phnum = r.u16(44, "e_phnum");
    if (phnum == 0) r.fail("no program headers");
    // The loop steps by phdr_size, so entries of another size would be read at the wrong places.
    if (phentsize != phdr_size)
        r.fail("program header size " + std::to_string(phentsize) + ", expected 32");
    r.need(phoff, std::size_t(phnum) * phdr_size, "the program header table");
    for (std::size_t i = 0; i < phnum; ++i) {
        const std::size_t ph = phoff + i * phdr_size;
        if (r.u32(ph, "p_type") != PT_LOAD) continue;
        const std::uint32_t offset = r.u32(ph + 4, "p_offset");
        const std::uint32_t vaddr = r.u32(ph + 8, "p_vaddr");
        const std::uint32_t filesz = r.u32(ph + 16, "p_filesz");
        const std::uint32_t memsz = r.u32(ph + 20, "p_memsz");
        r.need(offset, filesz, "a PT_LOAD segment");
        // A memsz above filesz is normal: the difference is the zero-filled tail. The reverse
        // would leave file bytes with no room in memory.
        if (memsz < filesz) r.fail("a PT_LOAD segment has p_memsz below p_filesz");
        // The need() above keeps subspan() within the file.
        exe.segments.push_back({vaddr, memsz, std::span(file.bytes).subspan(offset, filesz)});
    }
    if (exe.segments.empty()) r.fail("no PT_LOAD segment");
    return exe;
}

// Symbols from each SHT_SYMTAB section go into one map; when a name occurs twice, the later value
// replaces the earlier one.
std::map<std::string, std::uint32_t> read_symbols(const file_image& file) {
    const reader r(file);
    check_ident(r);
    const std::uint32_t shoff = r.u32(32, "e_shoff");
    const std::uint16_t shentsize = r.u16(46, "e_shentsize");
    const std::uint16_t shnum = r.u16(48, "e_shnum");
    if (shnum == 0) r.fail("no section headers, so no symbol table");
    if (shentsize != shdr_size)
        r.fail("section header size " + std::to_string(shentsize) + ", expected 40");
    r.need(shoff, std::size_t(shnum) * shdr_size, "the section header table");
    std::map<std::string, std::uint32_t> symbols;
    bool found = false;
    for (std::size_t i = 0; i < shnum; ++i) {
        const std::size_t sh = shoff + i * shdr_size;
        if (r.u32(sh + 4, "sh_type") != SHT_SYMTAB) continue;
        found = true;
        const std::uint32_t offset = r.u32(sh + 16, "sh_offset");
        const std::uint32_t size = r.u32(sh + 20, "sh_size");
        const std::uint32_t link = r.u32(sh + 24, "sh_link");
        // The index must be below shnum so that the string table's header falls inside the section
        // table already checked.
        if (link >= shnum) r.fail("the symbol table names no string table");
        const std::size_t strsh = shoff + std::size_t(link) * shdr_size;
        const std::uint32_t stroff = r.u32(strsh + 16, "sh_offset");
        const std::uint32_t strsize = r.u32(strsh + 20, "sh_size");
        r.need(offset, size, "the symbol table");
        r.need(stroff, strsize, "the string table");
        // A trailing partial entry is skipped: with size 40, entries at 0 and 16 are read, and 32
        // + 16 > 40 ends the loop.
        for (std::size_t s = 0; s + sym_size <= size; s += sym_size) {
            const std::uint32_t name = r.u32(offset + s, "st_name");
            // Offset 0 is the empty name, and an offset past the string table has no characters to
            // read.
            if (name == 0 || name >= strsize) continue;
            if (r.u16(offset + s + 14, "st_shndx") == SHN_UNDEF) continue;
            const char* begin = reinterpret_cast<const char*>(file.bytes.data()) + stroff + name;
            const char* limit = reinterpret_cast<const char*>(file.bytes.data()) + stroff + strsize;
            // The search stops at the table's end, so a last name without a NUL is cut there
            // instead of running on into the file.
            const char* end = std::find(begin, limit, '\0');
            symbols[std::string(begin, end)] = r.u32(offset + s + 4, "st_value");
        }
    }
    if (!found) r.fail("no symbol table");
    return symbols;
}

}  // namespace host
