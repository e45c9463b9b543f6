// Writes a seed corpus for the decoder's fuzzer: small streams of every packet kind from the
// stream writer under several lc/lp/pb (beyond liblzma's limits too), and liblzma streams of
// machine code and text, with and without the end marker.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "tests/lzma/liblzma_reference.hpp"
#include "tests/lzma/stream_writer.hpp"
#include "tests/lzma/test_corpus.hpp"

namespace {

namespace fs = std::filesystem;
using bytes = std::vector<uint8_t>;

// Writes through a temporary file and a rename, so no half-written seed is left behind.
void write_seed(const fs::path& dir, const std::string& name, std::span<const uint8_t> data) {
    const fs::path path = dir / (name + ".lzma");
    // The temporary file is in the target directory itself, because a rename works only within one
    // file system.
    const fs::path temp = dir / (name + ".lzma.tmp");
    {
        // The stream lives in its own block, so it is flushed and closed before the rename below.
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data.data()),
                  static_cast<std::streamsize>(data.size()));
        if (!out) {
            throw std::runtime_error(temp.string() + ": cannot write");
        }
    }
    std::error_code ec;
    fs::rename(temp, path, ec);
    if (ec) {
        throw std::runtime_error(path.string() + ": cannot rename into place: " + ec.message());
    }
}

// Builds one packet list that, after 29 literal bytes, goes through matches, all four repeat
// indexes, the short repeat and single literals. It expands to 377 bytes.
std::vector<stream_writer::packet> every_packet_kind() {
    using namespace stream_writer;
    // The literals come first because a match needs earlier output to copy from.
    std::vector<packet> p = literals("the loader decodes the kernel");
    // The lengths include LZMA's shortest, 2, and its longest, 273. Several copies are longer than
    // their distance, such as 40 bytes from about 20 back, so they read bytes they have just
    // written.
    for (const packet q :
         {packet{match{3, 12}}, packet{literal{'x'}}, packet{rep{1, 5}}, packet{short_rep{}},
          packet{match{20, 40}}, packet{rep{2, 3}}, packet{rep{3, 2}}, packet{rep{0, 9}},
          packet{literal{'y'}}, packet{match{1, 273}}, packet{literal{'z'}}}) {
        p.push_back(q);
    }
    return p;
}

// Writes 18 files: two for each of the 6 models and three for each of the 2 marker settings. An
// existing directory is accepted, and seeds of the same name are replaced.
void write_all(const fs::path& dir) {
    fs::create_directories(dir);
    struct model {
        uint32_t lc, lp, pb;
    };
    // The last three models have lc + lp above 4 and can come only from the stream writer. lc 8,
    // lp 4, pb 4 is the top of the format's range: (4 * 5 + 4) * 9 + 8 = 224.
    for (const model m : {model{3, 0, 2}, model{1, 2, 2}, model{0, 0, 0}, model{8, 0, 2},
                          model{8, 4, 4}, model{4, 4, 1}}) {
        const std::string tag =
            "lc" + std::to_string(m.lc) + "lp" + std::to_string(m.lp) + "pb" + std::to_string(m.pb);
        // A fresh list for each model, since the marker is appended to it after the first stream
        // has been written.
        auto packets = every_packet_kind();
        write_seed(
            dir, "writer_" + tag,
            stream_writer::write_stream({.lc = m.lc, .lp = m.lp, .pb = m.pb}, packets).bytes);
        // The header of the second stream states 1000 bytes, more than the 377 the packets give,
        // so a decoder meets the marker before it reaches the size.
        packets.push_back(stream_writer::end_marker{});
        write_seed(dir, "writer_marker_" + tag,
                   stream_writer::write_stream(
                       {.lc = m.lc, .lp = m.lp, .pb = m.pb, .unpacked_size = 1000}, packets)
                       .bytes);
    }
    const bytes& code = test_corpus::sysroot_libraries();
    // Takes bytes 8192 to 11191 of the corpus, which must therefore be at least 11192 bytes long.
    const bytes machine_code(code.begin() + 8192, code.begin() + 8192 + 3000);
    const bytes text = test_corpus::text(3000);
    for (const bool marker : {false, true}) {
        const std::string tag = marker ? "_marker" : "";
        write_seed(dir, "liblzma_code" + tag,
                   liblzma_reference::encode(machine_code,
                                             {.lc = 1, .lp = 2, .pb = 2, .end_marker = marker}));
        write_seed(
            dir, "liblzma_text" + tag,
            liblzma_reference::encode(text, {.lc = 3, .lp = 0, .pb = 2, .end_marker = marker}));
        // Here lc + lp is exactly 4, the most that liblzma accepts.
        write_seed(
            dir, "liblzma_lc0lp4pb4" + tag,
            liblzma_reference::encode(text, {.lc = 0, .lp = 4, .pb = 4, .end_marker = marker}));
    }
}

}  // namespace

int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it exists. Asking for help prints to
    // stdout and exits with 0, a wrong count prints to stderr and exits with 2, and a failure
    // while writing exits with 1.
    if (argc != 2 || std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h") {
        std::fprintf(
            argc == 2 ? stdout : stderr,
            "usage: lumaret-fuzz-seeds DIR\n"
            "Writes seed streams for the decoder's fuzzer into DIR (created if needed).\n");
        return argc == 2 ? 0 : 2;
    }
    try {
        write_all(argv[1]);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumaret-fuzz-seeds: %s\n", e.what());
        return 1;
    }
    return 0;
}
