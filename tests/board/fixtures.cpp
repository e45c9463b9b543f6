#include "tests/board/fixtures.hpp"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "host/byte_order.hpp"
#include "host/elf_file.hpp"

namespace board_test {

std::filesystem::path target_path(const std::string& relative) {
    return std::filesystem::path(LUMARET_TARGET_DIR) / relative;
}

std::vector<std::uint8_t> read_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error(path.string() + ": missing (run the target build)");
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::uint8_t> make_elf(std::uint32_t entry, const std::vector<segment>& segments) {
    constexpr std::size_t page = 0x1000;
    std::vector<std::uint8_t> f(page);
    const std::uint8_t ident[] = {0x7F, 'E', 'L', 'F', 1, 2, 1, 0};
    std::copy(std::begin(ident), std::end(ident), f.begin());
    host::store_be16(f, 16, 2);  // ET_EXEC
    host::store_be16(f, 18, 8);  // EM_MIPS
    host::store_be32(f, 20, 1);
    host::store_be32(f, 24, entry);
    host::store_be32(f, 28, 52);  // e_phoff
    host::store_be16(f, 40, 52);
    host::store_be16(f, 42, 32);
    host::store_be16(f, 44, std::uint16_t(segments.size()));
    host::store_be16(f, 46, 40);
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& s = segments[i];
        const std::size_t ph = 52 + 32 * i;
        const std::size_t offset = f.size();
        host::store_be32(f, ph, 1);  // PT_LOAD
        host::store_be32(f, ph + 4, std::uint32_t(offset));
        host::store_be32(f, ph + 8, s.vaddr);
        host::store_be32(f, ph + 12, s.vaddr);
        host::store_be32(f, ph + 16, std::uint32_t(s.bytes.size()));
        host::store_be32(f, ph + 20, s.memsz ? s.memsz : std::uint32_t(s.bytes.size()));
        host::store_be32(f, ph + 24, 5);
        host::store_be32(f, ph + 28, page);
        f.insert(f.end(), s.bytes.begin(), s.bytes.end());
        f.resize((f.size() + page - 1) / page * page);
    }
    return f;
}

host::file_image program_image(const std::string& name, std::uint32_t at) {
    const auto bytes = read_bytes(target_path("tests/board/" + name + ".bin"));
    return {name + ".boot.elf", make_elf(at, {{at, bytes}})};
}

host::file_image program_symbols(const std::string& name) {
    const auto path = target_path("tests/board/" + name + ".elf");
    return {path.string(), read_bytes(path)};
}

std::uint32_t symbol(const std::string& program, const std::string& name) {
    const auto symbols = host::read_symbols(program_symbols(program));
    const auto it = symbols.find(name);
    if (it == symbols.end()) throw std::runtime_error(program + ": no symbol " + name);
    return it->second;
}

std::vector<std::uint8_t> fake_kernel() {
    auto bytes = read_bytes(target_path("tests/board/fake_loader.bin"));
    bytes.resize(64);
    host::store_be32(bytes, 0, 0x1000FFFFu);
    host::store_be32(bytes, 4, 0);
    return bytes;
}

board::options boot(const std::string& program) {
    board::options o;
    o.image = program_image(program);
    o.ram_bytes = 32u << 20;
    return o;
}

}  // namespace board_test
