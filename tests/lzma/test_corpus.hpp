// Test data: real MIPS machine code from the cross toolchain's sysroot, text, zeros, random
// bytes and a mix of them. Everything is deterministic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace test_corpus {

inline const std::filesystem::path sysroot_libraries_dir = "/usr/mips-linux-gnu/lib";

// Every regular file under the sysroot's lib directory, in path order, concatenated.
// Throws std::runtime_error (naming the directory) when there are none.
const std::vector<uint8_t>& sysroot_libraries();

// English text (the system's licence texts, repeated), size bytes.
std::vector<uint8_t> text(size_t size);
std::vector<uint8_t> zeros(size_t size);
std::vector<uint8_t> random_bytes(size_t size, uint64_t seed);
// Alternating runs of machine code, text, zeros and random bytes.
std::vector<uint8_t> mix(size_t size, uint64_t seed);

}  // namespace test_corpus
