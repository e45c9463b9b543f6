#include "tests/boot/boot_support.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "tests/image/image_test_support.hpp"

namespace boot_test {

namespace fs = std::filesystem;

uint32_t boot_image::symbol(const std::string& name) const {
    const auto value = loader_elf.symbol_value(name);
    if (!value) throw std::runtime_error("the loader has no symbol " + name);
    return *value;
}

size_t boot_image::file_offset(uint32_t link_address) const {
    constexpr size_t segment_offset = 0x1000;
    return segment_offset + (link_address - symbol("startup"));
}

void boot_image::flip(uint32_t link_address, uint8_t bits) {
    boot.bytes[file_offset(link_address)] ^= bits;
    for (const image_test::program_header& p : loader_elf.programs)
        if (link_address - p.vaddr < p.filesz)
            loader.bytes[p.offset + (link_address - p.vaddr)] ^= bits;
}

std::vector<uint8_t> boot_image::stream() const {
    const uint32_t start = symbol("stream_start");
    const auto first = boot.bytes.begin() + static_cast<std::ptrdiff_t>(file_offset(start));
    return {first, first + static_cast<std::ptrdiff_t>(symbol("image_end") - start)};
}

namespace {

boot_image link(image_test::scratch& dir, const std::vector<std::string>& input) {
    const fs::path boot_path = dir / "boot.elf";
    const fs::path loader_path = dir / "loader.elf";
    std::vector<std::string> args = input;
    args.insert(args.end(), {"--output", boot_path.string(), "--loader-elf", loader_path.string(),
                             "--loader-object", image_test::real_loader().string()});
    const image_test::run_result run = dir.run_mkimage(args);
    if (run.exit_status != 0) throw std::runtime_error("lumaret-mkimage failed: " + run.err);
    boot_image image;
    image.boot = host::read_file_image(boot_path, "boot image");
    image.loader = host::read_file_image(loader_path, "linked loader");
    image.loader_elf = image_test::parse_elf(image.loader.bytes);
    return image;
}

}  // namespace

boot_image image_from_kernel(std::span<const uint8_t> kernel,
                             const std::vector<std::string>& extra) {
    image_test::scratch dir;
    const fs::path kernel_path = dir / "kernel.bin";
    image_test::write_bytes(kernel_path, kernel);
    std::vector<std::string> args{"--kernel", kernel_path.string()};
    args.insert(args.end(), extra.begin(), extra.end());
    boot_image image = link(dir, args);
    image.kernel.assign(kernel.begin(), kernel.end());
    return image;
}

boot_image image_from_stream(std::span<const uint8_t> stream) {
    image_test::scratch dir;
    const fs::path stream_path = dir / "stream.lzma";
    image_test::write_bytes(stream_path, stream);
    return link(dir, {"--stream", stream_path.string()});
}

board::options boot_options(const boot_image& image) {
    board::options o;
    o.image = image.boot;
    o.symbols = image.loader;
    // A runaway loader fails its test: the slowest data takes under 200 instructions a byte.
    o.budget = 50'000'000 + 200 * uint64_t{image.kernel.size()};
    if (!image.kernel.empty()) o.expected_kernel = host::file_image{"kernel", image.kernel};
    return o;
}

board::result boot(const boot_image& image) { return board::run(boot_options(image)); }

std::string wire(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '\n') out += '\r';
    }
    return out;
}

const std::string banner_and_notice =
    wire("\n\nLumaret kernel loader for AR7XXX/AR9XXX\n"
         "This image carries an LZMA-compressed kernel for this board.\n");

std::string good_console() {
    return banner_and_notice +
           wire("Decompressing kernel... done!\nStarting kernel at 80060000...\n\n");
}
std::string properties_refused_console() {
    return banner_and_notice + wire("Incorrect LZMA stream properties!\n\nSystem halted!\n");
}
std::string size_refused_console() {
    return banner_and_notice + wire("Incorrect kernel size!\n\nSystem halted!\n");
}
std::string data_error_console() {
    return banner_and_notice +
           wire("Decompressing kernel... failed, data error!\n\nSystem halted!\n");
}

std::vector<board::cache_run> runs_after_last_sync(const board::result& r) {
    const auto runs = board::cache_runs(r.cache_events);
    const auto syncs = board::sync_marks(r.cache_events);
    const size_t skip = syncs.empty() ? 0 : syncs.back().runs_before;
    return {runs.begin() + static_cast<std::ptrdiff_t>(skip), runs.end()};
}

}  // namespace boot_test
