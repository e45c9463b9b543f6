// kernel-checksum: the build's helper for the sample kernel. --script IMAGE OUT writes the
// linker assignment of kernel_checksum for IMAGE; --verify IMAGE checks IMAGE's header.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

constexpr std::size_t checksum_offset = 8;
constexpr std::size_t size_offset = 12;
constexpr std::size_t header_bytes = 16;
constexpr std::uint32_t fnv_offset_basis = 2166136261u;
constexpr std::uint32_t fnv_prime = 16777619u;

std::uint32_t be32(const std::vector<unsigned char>& b, std::size_t off) {
    return std::uint32_t(b[off]) << 24 | std::uint32_t(b[off + 1]) << 16 | std::uint32_t(b[off + 2]) << 8 | b[off + 3];
}

struct failure {
    std::string message;
};

std::vector<unsigned char> read_image(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw failure{path + ": cannot be opened"};
    std::vector<unsigned char> b{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (b.size() < header_bytes || b.size() % 4 != 0)
        throw failure{path + ": " + std::to_string(b.size()) + " bytes is no sample kernel image (a multiple of 4, at least 16)"};
    if (be32(b, size_offset) != b.size())
        throw failure{path + ": the size in the header (" + std::to_string(be32(b, size_offset)) + ") is not the file's size"};
    return b;
}

// The same sum the kernel takes of itself.
std::uint32_t checksum(const std::vector<unsigned char>& b) {
    std::uint32_t h = fnv_offset_basis;
    for (std::size_t off = 0; off < b.size(); off += 4) h = (h ^ (off == checksum_offset ? 0u : be32(b, off))) * fnv_prime;
    return h;
}

void write_script(const std::string& path, std::uint32_t sum) {
    const std::string temp = path + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        char line[64];
        std::snprintf(line, sizeof line, "kernel_checksum = 0x%08x;\n", sum);
        out << line;
        out.flush();
        if (!out) throw failure{temp + ": cannot be written"};
    }
    std::error_code ec;
    std::filesystem::rename(temp, path, ec);
    if (ec) throw failure{path + ": cannot be written: " + ec.message()};
}

constexpr const char* usage =
    "usage: kernel-checksum --script IMAGE.bin OUTPUT.ld\n"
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
            if (checksum(b) != be32(b, checksum_offset)) throw failure{args[1] + ": the checksum in the header is wrong"};
            return 0;
        }
        std::fputs(usage, stderr);
        return 2;
    } catch (const failure& f) {
        std::fprintf(stderr, "kernel-checksum: %s\n", f.message.c_str());
        return 1;
    }
}
