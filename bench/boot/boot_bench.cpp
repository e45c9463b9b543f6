// Figures of the loader on the emulated board: MIPS instructions per kernel byte for the
// sample kernel with its body of real machine code (from the entry to the kernel jump, and for
// lzma_decode alone), and the loader's size in code and string bytes.
#include "board/board.hpp"
#include "image/byte_order.hpp"
#include "image/process.hpp"
#include "image/temp_dir.hpp"
#include "tests/image/elf_reader.hpp"

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

uint32_t symbol(const image_test::elf_file& elf, const std::string& name) {
    const auto value = elf.symbol_value(name);
    if (!value) throw std::runtime_error("the linked loader has no symbol " + name);
    return *value;
}

// The address right behind run_loader's call of lzma_decode (past the delay slot): where
// lzma_decode returns to.
uint32_t lzma_decode_return(const image_test::elf_file& elf) {
    const uint32_t run_loader = symbol(elf, "run_loader");
    const uint32_t lzma_decode = symbol(elf, "lzma_decode");
    const uint32_t jal = 0x0C000000u | ((lzma_decode >> 2) & 0x03FFFFFFu);
    for (size_t i = 0; i < elf.sections.size(); ++i) {
        if (elf.section_name(i) != ".text") continue;
        const image_test::section_header& text = elf.sections[i];
        const auto bytes = elf.section_bytes(i);
        for (uint32_t pc = run_loader; pc + 4 <= text.addr + text.size; pc += 4) {
            const size_t at = pc - text.addr;
            if (mkimage::load_be32(bytes, at) == jal) return pc + 8;
        }
    }
    throw std::runtime_error("no call of lzma_decode found in run_loader");
}

}  // namespace

int main(int argc, char** argv) try {
    const fs::path kernel = argc > 1 ? fs::path(argv[1])
                                     : fs::path(LUMARET_TARGET_DIR) / "samples/sample-kernel-full.bin";
    const mkimage::temp_dir dir;
    const fs::path boot_path = dir / "boot.elf";
    const fs::path loader_path = dir / "loader.elf";
    std::printf("kernel                      %s\n", kernel.c_str());
    mkimage::run_checked({LUMARET_MKIMAGE, "--kernel", kernel.string(), "--output",
                          boot_path.string(), "--loader-elf", loader_path.string()});
    const image_test::elf_file loader = image_test::read_elf(loader_path);

    board::options o;
    o.image = board::read_file(boot_path);
    o.symbols = board::read_file(loader_path);
    o.count_instructions = true;
    o.count_marks = {symbol(loader, "lzma_decode"), lzma_decode_return(loader)};
    const board::result r = board::run(o);
    if (r.end != board::end_kind::kernel_entered)
        throw std::runtime_error(std::string("the boot ended: ") + board::to_string(r.end));

    const double size = static_cast<double>(fs::file_size(kernel));
    const auto& counts = r.instructions.value();
    const uint64_t to_kernel = counts.to_kernel.value();
    const uint64_t decode = counts.at_marks.at(1).value() - counts.at_marks.at(0).value();
    std::printf("kernel bytes                %.0f\n", size);
    std::printf("instructions to the kernel  %llu (%.3f per kernel byte)\n",
                static_cast<unsigned long long>(to_kernel), static_cast<double>(to_kernel) / size);
    std::printf("lzma_decode alone           %llu (%.3f per kernel byte)\n",
                static_cast<unsigned long long>(decode), static_cast<double>(decode) / size);
    std::printf("start-up (to run_loader)    %llu\n",
                static_cast<unsigned long long>(counts.to_run_loader.value()));
    std::printf("emulation                   %.2f s, %.1f million instructions per second\n",
                r.seconds, static_cast<double>(counts.total) / r.seconds / 1e6);

    const uint32_t link = symbol(loader, "startup");
    const uint32_t strings = symbol(loader, "strings_start");
    const uint32_t stream = symbol(loader, "stream_start");
    std::printf("loader code                 %u bytes\n", strings - link);
    std::printf("loader strings              %u bytes\n", stream - strings);
    return 0;
} catch (const std::exception& e) {
    std::fprintf(stderr, "lumaret-bench-boot: %s\n", e.what());
    return 1;
}
