// Test data: real MIPS machine code from the cross toolchain, text, zeros, random
// bytes and a mix of them. Everything is deterministic.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace test_corpus {

// The sample kernel's body, which the target build makes of the toolchain's libraries.
const std::vector<uint8_t>& sysroot_libraries();

// English text (the system's licence texts, repeated), size bytes.
std::vector<uint8_t> text(size_t size);
std::vector<uint8_t> zeros(size_t size);
std::vector<uint8_t> random_bytes(size_t size, uint64_t seed);
// Alternating runs of machine code, text, zeros and random bytes.
std::vector<uint8_t> mix(size_t size, uint64_t seed);

}  // namespace test_corpus
