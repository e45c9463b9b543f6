// kernel-checksum: the build's helper for the sample kernel. --script IMAGE OUT writes the
// linker assignment of kernel_checksum for IMAGE; --verify IMAGE checks IMAGE's header.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "host/atomic_output.hpp"
#include "host/byte_order.hpp"
#include "host/file_io.hpp"
#include "host/text.hpp"

namespace {

constexpr std::size_t checksum_offset = 8;
constexpr std::size_t size_offset = 12;
constexpr std::size_t header_bytes = 16;
constexpr std::uint32_t fnv_offset_basis = 2166136261u;
constexpr std::uint32_t fnv_prime = 16777619u;

std::vector<std::uint8_t> read_image(const std::string& path) {
    const auto b = host::read_file(path, "sample kernel");
    if (b.size() < header_bytes || b.size() % 4 != 0)
        throw host::tool_error(path + ": " + std::to_string(b.size()) +
                               " bytes is no sample kernel image (a multiple of 4, at least 16)");
    if (host::load_be32(b, size_offset) != b.size())
        throw host::tool_error(path + ": the size in the header (" +
                               std::to_string(host::load_be32(b, size_offset)) +
                               ") is not the file's size");
    return b;
}

// The same sum the kernel takes of itself.
std::uint32_t checksum(const std::vector<std::uint8_t>& b) {
    std::uint32_t h = fnv_offset_basis;
    for (std::size_t off = 0; off < b.size(); off += 4)
        h = (h ^ (off == checksum_offset ? 0u : host::load_be32(b, off))) * fnv_prime;
    return h;
}

void write_script(const std::string& path, std::uint32_t sum) {
    const std::string line = "kernel_checksum = " + host::hex32_lower(sum) + ";\n";
    host::write_file({"linker script", path}, std::vector<std::uint8_t>(line.begin(), line.end()));
}

constexpr const char* usage = "usage: kernel-checksum --script IMAGE.bin OUTPUT.ld\n"
                              "       kernel-checksum --verify IMAGE.bin\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    try {
        if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
            std::fputs(usage, stdout);
            return 0;
        }
        if (args.size() == 3 && args[0] == "--script") {
            write_script(args[2], checksum(read_image(args[1])));
            return 0;
        }
        if (args.size() == 2 && args[0] == "--verify") {
            const auto b = read_image(args[1]);
            if (checksum(b) != host::load_be32(b, checksum_offset))
                throw host::tool_error(args[1] + ": the checksum in the header is wrong");
            return 0;
        }
        std::fputs(usage, stderr);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kernel-checksum: %s\n", e.what());
        return 1;
    }
}
