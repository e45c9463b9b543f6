#include "image/loader_link.hpp"

#include <algorithm>
#include <map>

#include "boot/memory_map.hpp"
#include "host/atomic_output.hpp"
#include "host/elf_file.hpp"
#include "host/file_io.hpp"
#include "host/process.hpp"
#include "host/temp_dir.hpp"
#include "host/text.hpp"
#include "host/tool_error.hpp"

namespace mkimage {
namespace {

std::string defsym(const char* name, uint32_t value) {
    return std::string("--defsym=") + name + "=" + host::hex(value);
}

// Absolute, because binutils take a leading '-' for an option and '@' for a file of options.
std::string as_argument(const std::filesystem::path& path) {
    return std::filesystem::absolute(path).string();
}

// A symbol of the linked loader; `source` names the input that should have defined it.
uint32_t symbol(const std::map<std::string, uint32_t>& symbols, const std::string& name,
                const std::string& source) {
    const auto it = symbols.find(name);
    if (it == symbols.end()) throw host::tool_error(source + ": defines no '" + name + "'");
    return it->second;
}

}  // namespace

linked_image link_loader(const link_inputs& inputs, std::span<const uint8_t> stream) {
    const host::temp_dir work;
    const auto stream_bin = work / "stream.bin";
    const auto stream_obj = work / "stream.o";
    const auto loader_elf = work / "loader.elf";
    const auto loader_bin = work / "loader.bin";
    host::write_file({"intermediate stream file", stream_bin}, stream);

    const std::string objcopy = inputs.cross_prefix + "objcopy";
    const std::string ld = inputs.cross_prefix + "ld";

    // The stream enters the link as the read-only section .stream of an emptied copy of the loader
    // object: that has the right format, whatever name this toolchain gives it.
    host::run_checked({objcopy, "--strip-all", "--remove-section=*",
                       "--add-section=.stream=" + stream_bin.string(),
                       "--set-section-flags=.stream=alloc,load,readonly,data,contents",
                       as_argument(inputs.loader_object), stream_obj.string()});
    const host::process_result link =
        host::run_checked({ld, "-EB", "-T", as_argument(inputs.linker_script),
                           defsym("link_address", memory_map::link_address),
                           defsym("static_data_start_alignment", memory_map::static_data_alignment),
                           defsym("static_data_size", memory_map::static_data_size),
                           defsym("stack_size", memory_map::stack_size), "-o", loader_elf.string(),
                           as_argument(inputs.loader_object), stream_obj.string()});

    host::run_checked({objcopy, "-O", "binary", loader_elf.string(), loader_bin.string()});

    const std::string object = "loader object " + host::quoted(inputs.loader_object);
    const std::string script = "linker script " + host::quoted(inputs.linker_script);
    linked_image result;
    result.loader_elf = host::read_file_image(loader_elf, "linked loader");
    const auto symbols = host::read_symbols(result.loader_elf);
    result.linker_messages = link.err + link.out;
    result.layout = {
        symbol(symbols, "stream_start", script),      symbol(symbols, "image_end", script),
        symbol(symbols, "static_data_start", script), symbol(symbols, "stack_top", script),
        symbol(symbols, "probability_table", script),
    };
    const image_layout& l = result.layout;

    if (symbol(symbols, "startup", object) != memory_map::link_address)
        throw host::tool_error(object + ": 'startup' does not lie at the link address " +
                               host::hex32(memory_map::link_address) +
                               " (its code belongs in the section .startup)");
    if (l.stream_start + stream.size() != l.image_end)
        throw host::tool_error(object + ": the stream is not the last part of the linked image");
    // The image's size is checked against its limit by the caller; this read only needs to
    // see the whole file.
    const uint64_t image_size = l.image_end - memory_map::link_address;
    result.raw = host::read_file(loader_bin, "raw loader image", image_size);
    if (result.raw.size() != image_size)
        throw host::tool_error("raw loader image " + host::quoted(loader_bin) + ": " +
                               std::to_string(result.raw.size()) + " bytes where the link gives " +
                               std::to_string(image_size) +
                               " (does the loader object hold sections "
                               "outside the link layout?)");
    const auto stream_in_image =
        std::span<const uint8_t>(result.raw).subspan(l.stream_start - memory_map::link_address);
    if (!std::equal(stream.begin(), stream.end(), stream_in_image.begin(), stream_in_image.end()))
        throw host::tool_error("raw loader image " + host::quoted(loader_bin) +
                               ": its last bytes are not the stream");
    return result;
}

}  // namespace mkimage
