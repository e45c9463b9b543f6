/*
 * Builds the byte buffers that tests use as input. Two sources, the licence text and the sample
 * body, are loaded on first use, kept in function-local statics and shared by later calls. The
 * generators copy slices of them or draw bytes from a seeded engine into a new vector of exactly
 * the requested size.
 */
#include "tests/lzma/test_corpus.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <string>

namespace test_corpus {

namespace {

std::vector<uint8_t> read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        throw std::runtime_error(path.string() + ": cannot open");
    }
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::filesystem::path> regular_files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    if (std::filesystem::is_directory(dir)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
            // is_regular_file follows links, so the second test is what keeps a linked file from
            // being added again under another name.
            if (entry.is_regular_file() && !entry.is_symlink()) {
                files.push_back(entry.path());
            }
        }
    }
    // Directory iteration order is unspecified; sorting makes the joined text the same for the
    // same set of files.
    std::sort(files.begin(), files.end());
    return files;
}

const std::vector<uint8_t>& licence_text() {
    static const std::vector<uint8_t> text = [] {
        std::vector<uint8_t> all;
        for (const auto& file : regular_files("/usr/share/common-licenses")) {
            const auto bytes = read_file(file);
            all.insert(all.end(), bytes.begin(), bytes.end());
        }
        if (all.empty()) {
            // No licence texts on this system: words from a fixed list instead.
            static const char* const words[] = {
                "the ",   "loader ", "decodes ", "a ",    "kernel ", "into ", "memory ", "and ",
                "jumps ", "to ",     "it.\n",    "Each ", "byte ",   "of ",   "output "};
            // The standard fixes this engine's output for a given seed, and plain modulo avoids
            // the library-specific results of a distribution.
            std::mt19937 rng(7);
            while (all.size() < 200000) {
                const char* w = words[rng() % std::size(words)];
                all.insert(all.end(), w, w + std::char_traits<char>::length(w));
            }
        }
        return all;
    }();
    return text;
}

}  // namespace

const std::vector<uint8_t>& sysroot_libraries() {
    // If the read throws, the static stays uninitialised and the next call tries again.
    static const std::vector<uint8_t> data = read_file(LUMARET_TARGET_DIR "/samples/body.bin");
    return data;
}

std::vector<uint8_t> text(size_t size) {
    const auto& source = licence_text();
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        // The last copy is cut to fit: with a 200000-byte source, size 450000 takes 200000, 200000
        // and 50000.
        const size_t n = std::min(size - out.size(), source.size());
        out.insert(out.end(), source.begin(), source.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return out;
}

std::vector<uint8_t> zeros(size_t size) { return std::vector<uint8_t>(size, 0); }

std::vector<uint8_t> random_bytes(size_t size, uint64_t seed) {
    std::mt19937_64 rng(seed);
    std::vector<uint8_t> out(size);
    for (auto& b : out) {
        b = static_cast<uint8_t>(rng());
    }
    return out;
}

std::vector<uint8_t> mix(size_t size, uint64_t seed) {
    std::mt19937_64 rng(seed);
    const auto& code = sysroot_libraries();
    const auto& words = licence_text();
    std::vector<uint8_t> out;
    out.reserve(size);
    while (out.size() < size) {
        // Runs are 1 to 20000 bytes, clipped to the space left. Length is drawn before kind, and
        // both share the engine with the random bytes, so an added or reordered draw changes the
        // output for a seed.
        const size_t run = std::min<size_t>(size - out.size(), 1 + rng() % 20000);
        switch (rng() % 4) {
            case 0: {
                const size_t at = rng() % (code.size() - run);
                out.insert(out.end(), code.begin() + static_cast<std::ptrdiff_t>(at),
                           code.begin() + static_cast<std::ptrdiff_t>(at + run));
                break;
            }
            case 1: {
                const size_t n = std::min(run, words.size());
                // The + 1 lets a run end on the last byte and keeps the divisor above zero: with
                // 5000 bytes of text and a run of 8000, n is 5000 and at is 0.
                const size_t at = rng() % (words.size() - n + 1);
                out.insert(out.end(), words.begin() + static_cast<std::ptrdiff_t>(at),
                           words.begin() + static_cast<std::ptrdiff_t>(at + n));
                break;
            }
            case 2: out.insert(out.end(), run, 0); break;
            default:
                for (size_t i = 0; i < run; ++i) {
                    out.push_back(static_cast<uint8_t>(rng()));
                }
        }
    }
    return out;
}

}  // namespace test_corpus
