#include "image/options.hpp"

#include "boot/memory_map.hpp"
#include "host/text.hpp"
#include "host/tool_error.hpp"

// The LUMARET_DEFAULT_* macros come from the build: its loader, link layout and toolchain.

namespace mkimage {

options parse_options(const std::vector<std::string>& args,
                      const std::optional<std::string>& cross_compile_env) {
    options o;
    o.loader_object = LUMARET_DEFAULT_LOADER_OBJECT;
    o.linker_script = LUMARET_DEFAULT_LINKER_SCRIPT;
    o.cross_prefix = cross_compile_env.value_or(LUMARET_DEFAULT_CROSS_COMPILE);

    for (size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inline_value;
        if (const auto eq = name.find('='); name.starts_with("--") && eq != std::string::npos) {
            inline_value = name.substr(eq + 1);
            name.resize(eq);
        }
        auto value = [&]() -> std::string {
            if (inline_value) return *inline_value;
            if (i + 1 >= args.size()) throw host::usage_error(name + ": needs a value");
            return args[++i];
        };

        if (name == "--help" || name == "-h") {
            o.help = true;
        } else if (name == "--kernel") {
            o.kernel = value();
        } else if (name == "--stream") {
            o.stream = value();
        } else if (name == "--output" || name == "-o") {
            o.output = value();
        } else if (name == "--loader-elf") {
            o.loader_elf = value();
        } else if (name == "--loader-object") {
            o.loader_object = value();
        } else if (name == "--linker-script") {
            o.linker_script = value();
        } else if (name == "--cross-compile") {
            o.cross_prefix = value();
        } else if (name == "--lc") {
            o.compression.literal.lc = host::parse_u32(name, value());
            o.compression_options_given = true;
        } else if (name == "--lp") {
            o.compression.literal.lp = host::parse_u32(name, value());
            o.compression_options_given = true;
        } else if (name == "--pb") {
            o.compression.literal.pb = host::parse_u32(name, value());
            o.compression_options_given = true;
        } else if (name == "--dict-size") {
            o.compression.dictionary_size = host::parse_u32(name, value());
            o.compression_options_given = true;
        } else if (name == "--ram") {
            o.ram = host::parse_u64(name, value());
        } else {
            throw host::usage_error("unknown option '" + args[i] + "'");
        }
    }
    if (o.help) return o;

    if (o.kernel.has_value() == o.stream.has_value())
        throw host::usage_error("give exactly one of --kernel FILE and --stream FILE");
    if (o.output.empty()) throw host::usage_error("--output FILE is required");
    if (o.stream && o.compression_options_given)
        throw host::usage_error(
            "--lc, --lp, --pb and --dict-size apply to --kernel only; a --stream "
            "is linked as it is");
    return o;
}

std::string help_text() {
    return std::string(R"(Usage: lumaret-mkimage --kernel FILE --output FILE [options]
       lumaret-mkimage --stream FILE --output FILE [options]

Makes the boot image: compresses the kernel (a memory image run from its first byte at
)" + host::hex32(memory_map::kernel_address) +
                       R"() into an LZMA stream, links the loader with the stream at )" +
                       host::hex32(memory_map::link_address) + R"(,
and wraps the raw loader image as the ELF file that the boot firmware loads at )" +
                       host::hex32(memory_map::load_address) + R"(.

Input (exactly one):
  --kernel FILE          kernel to compress, 1 to )") +
           std::to_string(memory_map::kernel_size_limit) + R"( bytes; not an ELF file
  --stream FILE          ready LZMA stream (13-byte header and coded data), linked as it
                         is; a stream the loader will not decode is linked with a warning
Output:
  --output FILE, -o FILE the boot image ELF
  --loader-elf FILE      also keep the linked loader ELF with its symbols (for gdb)
Compression (--kernel only):
  --lc N                 literal context bits, 0 to 8 (default 1)
  --lp N                 literal position bits, 0 to 4 (default 2)
  --pb N                 position bits, 0 to 4 (default 2); lc + lp at most 4
  --dict-size BYTES      dictionary size (default 8388608)
Checks:
  --ram BYTES            the board's RAM from physical address 0: refuse an image whose
                         probability_table would end above it
Link:
  --loader-object FILE   the loader's objects as one relocatable object
                         (default )" LUMARET_DEFAULT_LOADER_OBJECT R"()
  --linker-script FILE   the link layout (default )" LUMARET_DEFAULT_LINKER_SCRIPT R"()
  --cross-compile PREFIX cross toolchain prefix
                         (default $CROSS_COMPILE, else )" LUMARET_DEFAULT_CROSS_COMPILE R"()
  --help, -h             this text

Numbers are decimal, or hexadecimal with 0x. Exit status 0 on success, 1 when an input or
the image is refused or a step fails, 2 for a wrong command line.
)";
}

}  // namespace mkimage
