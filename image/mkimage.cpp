// lumaret-mkimage: kernel -> LZMA stream -> link with the loader -> raw loader image -> boot
// image ELF.
#include <chrono>
#include <cstdlib>
#include <iostream>

#include "boot/memory_map.hpp"
#include "host/atomic_output.hpp"
#include "host/file_io.hpp"
#include "host/loader_header.hpp"
#include "host/text.hpp"
#include "host/tool_error.hpp"
#include "image/elf_writer.hpp"
#include "image/image_limits.hpp"
#include "image/kernel_compressor.hpp"
#include "image/loader_link.hpp"
#include "image/loader_verdict.hpp"
#include "image/options.hpp"
#include "image/progress.hpp"
#include "image/stream_header.hpp"
#include "image/summary.hpp"

namespace mkimage {
namespace {

constexpr const char* program = "lumaret-mkimage";

void warn(const std::string& text) { std::cerr << program << ": warning: " << text << '\n'; }

std::vector<uint8_t> compressed_kernel(const options& o, build_summary& summary) {
    const auto kernel = host::read_file(*o.kernel, "kernel", memory_map::kernel_size_limit);
    check_kernel(*o.kernel, kernel);
    summary.kernel = o.kernel;
    summary.kernel_size = kernel.size();

    const auto started = std::chrono::steady_clock::now();
    terminal_progress progress("compressing " + host::quoted(*o.kernel));
    auto stream = compress_kernel(kernel, o.compression, [&](uint64_t done, uint64_t total) {
        progress.update(done, total);
    });
    summary.compression_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    return stream;
}

std::vector<uint8_t> given_stream(const options& o, build_summary& summary) {
    auto stream = host::read_file(*o.stream, "stream", memory_map::image_size_limit);
    // The stream alone may already be too large for an image.
    if (stream.size() > memory_map::image_size_limit)
        throw host::tool_error("stream " + host::quoted(*o.stream) + ": more than " +
                               std::to_string(memory_map::image_size_limit) +
                               " bytes, so the image that holds it would be above the image size "
                               "limit of " +
                               std::to_string(memory_map::image_size_limit) + " bytes");
    if (const auto objection = loader_objection(stream))
        warn("stream " + host::quoted(*o.stream) + ": " + *objection);
    summary.stream = o.stream;
    return stream;
}

void check_outputs(const options& o) {
    std::vector<host::named_path> taken{
        o.kernel ? host::named_path{"kernel", *o.kernel} : host::named_path{"stream", *o.stream},
        {"loader object", o.loader_object},
        {"linker script", o.linker_script}};
    host::check_output({"output", o.output}, taken);
    taken.push_back({"output", o.output});
    if (o.loader_elf) host::check_output({"loader ELF", *o.loader_elf}, taken);
}

// Neither file is replaced before both are written.
void write_outputs(const options& o, std::span<const uint8_t> boot_image,
                   std::span<const uint8_t> loader_elf) {
    host::atomic_output output({"output", o.output});
    output.write(boot_image);
    if (o.loader_elf) host::write_file({"loader ELF", *o.loader_elf}, loader_elf);
    output.commit();
}

int build(const options& o) {
    if (o.kernel) {
        check_literal_settings(o.compression.literal);
        check_dictionary_size(o.compression.dictionary_size);
    }
    host::check_readable(o.loader_object, "loader object");
    host::check_readable(o.linker_script, "linker script");
    check_outputs(o);

    build_summary summary;
    const std::vector<uint8_t> stream =
        o.kernel ? compressed_kernel(o, summary) : given_stream(o, summary);
    summary.stream_size = stream.size();
    summary.header = decode_stream_header(stream);
    const std::string input =
        o.kernel ? "kernel " + host::quoted(*o.kernel) : "stream " + host::quoted(*o.stream);

    const linked_image linked =
        link_loader({o.loader_object, o.linker_script, o.cross_prefix}, stream);
    if (!linked.linker_messages.empty()) std::cerr << linked.linker_messages;
    check_image_size(input, linked.raw.size());

    std::optional<uint32_t> lc_plus_lp;
    if (const auto header = host::read_loader_header(stream)) {
        summary.literal = {header->setup.lc, header->setup.lp, header->setup.pb};
        lc_plus_lp = header->setup.lc + header->setup.lp;
    }
    summary.need = memory_needed(linked.layout, lc_plus_lp);
    if (o.ram) check_ram(summary.need, *o.ram);

    const std::vector<uint8_t> file = write_boot_elf(linked.raw);
    write_outputs(o, file, linked.loader_elf.bytes);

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
    } catch (const host::usage_error& e) {
        std::cerr << program << ": " << e.what() << "\nTry '" << program << " --help'.\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << program << ": " << e.what() << '\n';
        return EXIT_FAILURE;
    }
}
