#include "tests/image/elf_reader.hpp"

#include <stdexcept>

#include "tests/image/image_test_support.hpp"

namespace image_test {
namespace {

class cursor {
public:
    cursor(std::span<const uint8_t> bytes, size_t at, size_t size) : bytes_(bytes), at_(at) {
        if (at > bytes.size() || size > bytes.size() - at)
            throw std::runtime_error("ELF structure at " + std::to_string(at) + " (" +
                                     std::to_string(size) + " bytes) lies outside the file");
    }
    uint8_t u8() { return bytes_[at_++]; }
    uint16_t u16() {
        const uint16_t v = static_cast<uint16_t>(bytes_[at_] << 8 | bytes_[at_ + 1]);
        at_ += 2;
        return v;
    }
    uint32_t u32() {
        const uint32_t v = uint32_t{bytes_[at_]} << 24 | uint32_t{bytes_[at_ + 1]} << 16 |
                           uint32_t{bytes_[at_ + 2]} << 8 | bytes_[at_ + 3];
        at_ += 4;
        return v;
    }

private:
    std::span<const uint8_t> bytes_;
    size_t at_;
};

std::string string_at(std::span<const uint8_t> table, uint32_t offset) {
    std::string s;
    for (size_t i = offset; i < table.size() && table[i] != 0; ++i)
        s.push_back(static_cast<char>(table[i]));
    return s;
}

}  // namespace

std::span<const uint8_t> elf_file::section_bytes(size_t index) const {
    const section_header& s = sections.at(index);
    if (s.type == 8 /* SHT_NOBITS */) return {};
    cursor check(bytes, s.offset, s.size);
    return std::span<const uint8_t>(bytes).subspan(s.offset, s.size);
}

std::string elf_file::section_name(size_t index) const {
    return string_at(section_bytes(header.shstrndx), sections.at(index).name);
}

std::optional<uint32_t> elf_file::symbol_value(const std::string& name) const {
    for (const symbol& s : symbols)
        if (s.name_text == name && s.shndx != 0) return s.value;
    return std::nullopt;
}

elf_file parse_elf(std::vector<uint8_t> bytes) {
    elf_file f;
    f.bytes = std::move(bytes);
    const std::span<const uint8_t> b(f.bytes);

    cursor h(b, 0, 52);
    for (auto& x : f.header.ident) x = h.u8();
    if (f.header.ident[0] != 0x7F || f.header.ident[1] != 'E' || f.header.ident[2] != 'L' ||
        f.header.ident[3] != 'F' || f.header.ident[4] != 1 || f.header.ident[5] != 2)
        throw std::runtime_error("not a big-endian ELF32 file");
    f.header.type = h.u16();
    f.header.machine = h.u16();
    f.header.version = h.u32();
    f.header.entry = h.u32();
    f.header.phoff = h.u32();
    f.header.shoff = h.u32();
    f.header.flags = h.u32();
    f.header.ehsize = h.u16();
    f.header.phentsize = h.u16();
    f.header.phnum = h.u16();
    f.header.shentsize = h.u16();
    f.header.shnum = h.u16();
    f.header.shstrndx = h.u16();

    for (size_t i = 0; i < f.header.phnum; ++i) {
        cursor p(b, f.header.phoff + i * f.header.phentsize, 32);
        f.programs.push_back(
            {p.u32(), p.u32(), p.u32(), p.u32(), p.u32(), p.u32(), p.u32(), p.u32()});
    }
    for (size_t i = 0; i < f.header.shnum; ++i) {
        cursor s(b, f.header.shoff + i * f.header.shentsize, 40);
        f.sections.push_back({s.u32(), s.u32(), s.u32(), s.u32(), s.u32(), s.u32(), s.u32(),
                              s.u32(), s.u32(), s.u32()});
    }
    for (size_t i = 0; i < f.sections.size(); ++i) {
        const section_header& s = f.sections[i];
        if (s.type != 2 /* SHT_SYMTAB */) continue;
        const auto names = f.section_bytes(s.link);
        for (uint32_t at = 0; at + 16 <= s.size; at += 16) {
            cursor c(b, s.offset + at, 16);
            symbol sym{c.u32(), c.u32(), c.u32(), c.u8(), c.u8(), c.u16(), {}};
            sym.name_text = string_at(names, sym.name);
            f.symbols.push_back(sym);
        }
        break;
    }
    return f;
}

elf_file read_elf(const std::filesystem::path& path) { return parse_elf(read_bytes(path)); }

}  // namespace image_test
