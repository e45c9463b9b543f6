// Figures of the loader on the emulated board: MIPS instructions per kernel byte for the
// sample kernel with its body of real machine code (from the entry to the kernel jump, and for
// lzma_decode alone), and the loader's size in code and string bytes.
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "board/board.hpp"
#include "host/byte_order.hpp"
#include "host/elf_file.hpp"
#include "host/process.hpp"
#include "host/temp_dir.hpp"

namespace fs = std::filesystem;

namespace {

// Throws on a missing name, because a default of 0 would pass as an address and spoil every size
// or offset computed from it.
uint32_t symbol(const host::file_image& elf, const std::string& name) {
    const auto symbols = host::read_symbols(elf);
    if (!symbols.contains(name))
        throw std::runtime_error("the linked loader has no symbol " + name);
    return symbols.at(name);
}

// The address right behind run_loader's call of lzma_decode (past the delay slot): where
// lzma_decode returns to.
uint32_t lzma_decode_return(const host::file_image& image, const host::file_image& loader) {
    // A jal holds opcode 3 in its top six bits and the target's word index in the other 26. For a
    // target of 0x80060400 the index is 0x00018100 once the top address bits are masked off, so
    // the word sought is 0x0C018100.
    const uint32_t jal = 0x0C000000u | ((symbol(loader, "lzma_decode") >> 2) & 0x03FFFFFFu);
    // The code is searched in the boot image's first segment, while the addresses come from the
    // loader's symbols. The offset pc - link is right only if that segment starts at startup.
    const auto code = host::read_executable(image).segments.at(0).bytes;
    const uint32_t link = symbol(loader, "startup");
    const uint32_t code_end = symbol(loader, "strings_start");
    // The scan stops at strings_start so that string bytes are not taken for a call. The first
    // match wins.
    for (uint32_t pc = symbol(loader, "run_loader"); pc < code_end; pc += 4) {
        if (host::load_be32(code, pc - link) == jal) return pc + 8;
    }
    throw std::runtime_error("no call of lzma_decode found in run_loader");
}

}  // namespace

int main(int argc, char** argv) try {
    const fs::path kernel = argc > 1
                                ? fs::path(argv[1])
                                : fs::path(LUMARET_TARGET_DIR) / "samples/sample-kernel-full.bin";
    const host::temp_dir dir;
    const fs::path boot_path = dir / "boot.elf";
    const fs::path loader_path = dir / "loader.elf";
    std::printf("kernel                      %s\n", kernel.c_str());
    // One call writes both ELF files, so the loader's symbols belong to the image that is booted.
    host::run_checked({LUMARET_MKIMAGE, "--kernel", kernel.string(), "--output", boot_path.string(),
                       "--loader-elf", loader_path.string()});
    const host::file_image loader = host::read_file_image(loader_path, "linked loader");

    board::options o;
    o.image = host::read_file_image(boot_path, "boot image");
    o.symbols = loader;
    o.count_instructions = true;
    // The order matters: at_marks follows it, and the subtraction below expects the entry first
    // and the return address second.
    o.count_marks = {symbol(loader, "lzma_decode"), lzma_decode_return(o.image, loader)};
    const board::result r = board::run(o);
    // Any other end would leave the count at the kernel's entry unset.
    if (r.end != board::end_kind::kernel_entered)
        throw std::runtime_error(std::string("the boot ended: ") + board::to_string(r.end));

    const double size = static_cast<double>(fs::file_size(kernel));
    const auto& counts = r.instructions.value();
    const uint64_t to_kernel = counts.to_kernel.value();
    // Each mark counts the instructions before its address first runs, so the call and its delay
    // slot are left out. Marks of 1,000 and 5,001,000 give 5,000,000 for the decoder.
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

    // Both sizes are distances between neighbouring symbols, so they include any padding in
    // between.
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
