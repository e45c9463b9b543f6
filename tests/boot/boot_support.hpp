// End-to-end boots: boot images made by lumaret-mkimage from the real loader, booted on the
// emulated board, and the console text a run must show.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "tests/image/elf_reader.hpp"
#include "tests/image/image_test_support.hpp"

namespace boot_test {

// A boot image and the linked loader it was made with.
struct boot_image {
    std::vector<uint8_t> kernel;  // the kernel file (empty for an image made from a stream)
    host::file_image boot;        // the boot image ELF
    host::file_image loader;      // the linked loader ELF with its symbols
    image_test::elf_file loader_elf;

    uint32_t symbol(const std::string& name) const;
    uint32_t image_size() const { return symbol("image_end") - symbol("startup"); }
    // Offset in the boot ELF of a link address inside the image.
    size_t file_offset(uint32_t link_address) const;
    // Changes a byte of the image in both files.
    void flip(uint32_t link_address, uint8_t bits);
    // The compressed kernel stream as the image carries it.
    std::vector<uint8_t> stream() const;
};

// Compresses the kernel with lumaret-mkimage's defaults (plus extra arguments).
boot_image image_from_kernel(std::span<const uint8_t> kernel,
                             const std::vector<std::string>& extra = {});
// Links a ready stream as it is.
boot_image image_from_stream(std::span<const uint8_t> stream);

// Options that boot the image with its symbols, a budget and the kernel to compare, if any.
board::options boot_options(const boot_image& image);
board::result boot(const boot_image& image);

using image_test::test_kernel;  // a kernel-like test input of `size` bytes

// The console on the wire, LF CR pairs included.
std::string wire(const std::string& text);
extern const std::string banner_and_notice;  // lines 1 to 4 of every run, as on the wire
std::string good_console();
std::string properties_refused_console();
std::string size_refused_console();
std::string data_error_console();

// Lines treated by the cache maintenance over the kernel.
std::vector<board::cache_run> runs_after_last_sync(const board::result& r);

}  // namespace boot_test
