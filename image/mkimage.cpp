// lumaret-mkimage: kernel -> LZMA stream -> link with the loader -> raw loader image -> boot
// image ELF.
#include "boot/memory_map.hpp"
#include "image/elf_writer.hpp"
#include "image/file_io.hpp"
#include "image/image_limits.hpp"
#include "image/kernel_compressor.hpp"
#include "image/loader_link.hpp"
#include "image/options.hpp"
#include "image/progress.hpp"
#include "image/stream_header.hpp"
#include "image/summary.hpp"
#include "image/temp_dir.hpp"
#include "image/text.hpp"
#include "image/tool_error.hpp"

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <memory>

namespace mkimage {
namespace {

constexpr const char* program = "lumaret-mkimage";

void warn(const std::string& text) {
    std::cerr << program << ": warning: " << text << '\n';
}

std::vector<uint8_t> compressed_kernel(const options& o, build_summary& summary) {
    const auto kernel = read_file(*o.kernel, "kernel", memory_map::kernel_size_limit);
    check_kernel_size(*o.kernel, kernel.size());
    summary.kernel = o.kernel;
    summary.kernel_size = kernel.size();

    const auto started = std::chrono::steady_clock::now();
    terminal_progress progress("compressing " + quoted(*o.kernel));
    auto stream = compress_kernel(kernel, o.compression, [&](uint64_t done, uint64_t total) {
        progress.update(done, total);
    });
    summary.compression_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return stream;
}

std::vector<uint8_t> given_stream(const options& o, build_summary& summary) {
    auto stream = read_file(*o.stream, "stream", memory_map::image_size_limit);
    // The stream alone may already be too large for an image.
    if (stream.size() > memory_map::image_size_limit)
        throw tool_error("stream " + quoted(*o.stream) + ": more than " +
                         std::to_string(memory_map::image_size_limit) +
                         " bytes, so the image that holds it would be above the image size "
                         "limit of " +
                         std::to_string(memory_map::image_size_limit) + " bytes");
    if (const auto objection = loader_objection(stream))
        warn("stream " + quoted(*o.stream) + ": " + *objection);
    summary.stream = o.stream;
    return stream;
}

int build(const options& o) {
    if (o.kernel) {
        check_literal_settings(o.compression.literal);
        check_dictionary_size(o.compression.dictionary_size);
    }
    check_readable(o.loader_object, "loader object");
    check_readable(o.linker_script, "linker script");

    // Created first, so that an unwritable output is reported before the slow work.
    atomic_output boot_image(o.output, "output");
    std::unique_ptr<atomic_output> loader_elf_out;
    if (o.loader_elf) loader_elf_out = std::make_unique<atomic_output>(*o.loader_elf, "loader ELF");

    build_summary summary;
    const std::vector<uint8_t> stream =
        o.kernel ? compressed_kernel(o, summary) : given_stream(o, summary);
    summary.stream_size = stream.size();
    summary.header = decode_stream_header(stream);
    const std::string input =
        o.kernel ? "kernel " + quoted(*o.kernel) : "stream " + quoted(*o.stream);

    const temp_dir work;
    const linked_image linked =
        link_loader({o.loader_object, o.linker_script, o.cross_prefix}, stream, work);
    if (!linked.linker_messages.empty()) std::cerr << linked.linker_messages;
    check_image_size(input, linked.raw.size());

    std::optional<uint32_t> lc_plus_lp;
    if (summary.header && summary.header->properties < properties_limit) {
        const literal_settings l = split_properties(summary.header->properties);
        lc_plus_lp = l.lc + l.lp;
    }
    summary.need = memory_needed(linked.layout, lc_plus_lp);
    if (o.ram) check_ram(summary.need, *o.ram);

    const std::vector<uint8_t> file = write_boot_elf(linked.raw);
    boot_image.write(file);
    if (loader_elf_out) {
        loader_elf_out->write(read_file(linked.loader_elf, "linked loader", UINT32_MAX));
        loader_elf_out->commit();
    }
    boot_image.commit();

    summary.image_size = static_cast<uint32_t>(linked.raw.size());
    summary.layout = linked.layout;
    summary.output = o.output;
    summary.output_size = static_cast<uint32_t>(file.size());
    summary.loader_elf = o.loader_elf;
    print_summary(std::cout, summary);
    return EXIT_SUCCESS;
}

}  // namespace
}  // namespace mkimage

int main(int argc, char** argv) {
    using namespace mkimage;
    try {
        const char* env = std::getenv("CROSS_COMPILE");
        const options o =
            parse_options(std::vector<std::string>(argv + 1, argv + argc),
                          env && *env ? std::optional<std::string>(env) : std::nullopt);
        if (o.help) {
            std::cout << help_text();
            return EXIT_SUCCESS;
        }
        return build(o);
    } catch (const usage_error& e) {
        std::cerr << program << ": " << e.what() << "\nTry '" << program << " --help'.\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << '\n';
        return EXIT_FAILURE;
    }
}
