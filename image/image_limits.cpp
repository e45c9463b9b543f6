#include "image/image_limits.hpp"

#include <string>

#include "boot/memory_map.hpp"
#include "host/elf_file.hpp"
#include "host/text.hpp"
#include "host/tool_error.hpp"
#include "lzma/lzma_model.hpp"

namespace mkimage {
namespace {

// With the limit a multiple of the alignment, "image size at most the limit" and "copy end at
// most the link address" are the same test.
static_assert(memory_map::image_size_limit % memory_map::static_data_alignment == 0);

std::string n(uint64_t v) { return std::to_string(v); }

void check_range(const char* option, uint32_t value, uint32_t max) {
    if (value > max)
        throw host::tool_error(std::string(option) + " " + n(value) + ": outside 0 to " + n(max));
}

}  // namespace

void check_literal_settings(const literal_settings& s) {
    check_range("--lc", s.lc, lc_max);
    check_range("--lp", s.lp, lp_max);
    check_range("--pb", s.pb, pb_max);
    if (s.lc + s.lp > encoder_lc_plus_lp_max)
        throw host::tool_error("--lc " + n(s.lc) + " --lp " + n(s.lp) + ": lc + lp = " +
                               n(s.lc + s.lp) + " is above " + n(encoder_lc_plus_lp_max) +
                               ", the most that liblzma's LZMA1 encoder accepts (the loader itself "
                               "accepts up to 12; link such a stream with --stream)");
}

void check_dictionary_size(uint32_t dictionary_size) {
    if (dictionary_size < encoder_dictionary_min || dictionary_size > encoder_dictionary_max)
        throw host::tool_error("--dict-size " + n(dictionary_size) + ": outside " +
                               n(encoder_dictionary_min) + " to " + n(encoder_dictionary_max) +
                               " bytes, the dictionary sizes liblzma's encoder accepts");
}

void check_kernel(const std::filesystem::path& kernel, std::span<const uint8_t> bytes) {
    if (host::has_elf_magic(bytes))
        throw host::tool_error("kernel " + host::quoted(kernel) +
                               ": is an ELF file, but the loader runs the kernel from its first "
                               "byte; make a memory image of it with your toolchain's "
                               "'objcopy -O binary'");
    const size_t size = bytes.size();
    if (size == 0)
        throw host::tool_error("kernel " + host::quoted(kernel) +
                               ": the file is empty; a kernel holds at least 1 byte");
    if (size > memory_map::kernel_size_limit)
        throw host::tool_error(
            "kernel " + host::quoted(kernel) + ": more than " + n(memory_map::kernel_size_limit) +
            " bytes (" + host::hex(memory_map::kernel_size_limit) +
            "), the most a kernel may hold to end at or below the link address " +
            host::hex32(memory_map::link_address));
}

void check_image_size(const std::string& input, uint64_t image_size) {
    if (image_size > memory_map::image_size_limit)
        throw host::tool_error(
            "image from " + input + ": " + n(image_size) + " bytes, above the limit of " +
            n(memory_map::image_size_limit) + " bytes (" + host::hex(memory_map::image_size_limit) +
            "): the start-up's copy from " + host::hex32(memory_map::load_address) + " to " +
            host::hex32(memory_map::link_address) + " would overwrite bytes it has not yet read");
}

memory_need memory_needed(const image_layout& layout, std::optional<uint32_t> lc_plus_lp) {
    memory_need need{};
    need.end = layout.stack_top;
    if (lc_plus_lp) {
        need.table_bytes = lzma_model::table_bytes(*lc_plus_lp);
        need.end = layout.probability_table + *need.table_bytes;
    }
    need.ram_bytes = need.end - memory_map::kseg0_base;
    return need;
}

void check_ram(const memory_need& need, uint64_t ram_bytes) {
    if (need.ram_bytes > ram_bytes) {
        const std::string what = need.table_bytes
                                     ? "the end of probability_table (" + n(*need.table_bytes) +
                                           " bytes from the stack top)"
                                     : "the stack top";
        throw host::tool_error("--ram " + n(ram_bytes) + ": the image needs RAM up to " + what +
                               " at " + host::hex32(need.end) + ", " + n(need.ram_bytes) +
                               " bytes from physical 0, more than the board's " + n(ram_bytes));
    }
}

}  // namespace mkimage
