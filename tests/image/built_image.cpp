#include "tests/image/built_image.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

namespace image_test {

std::string to_string(size_kind k) {
    switch (k) {
        case size_kind::multiple_of_32: return "MultipleOf32";
        case size_kind::one_above_32: return "OneAboveMultipleOf32";
        case size_kind::odd: return "Odd";
    }
    return "?";
}

bool matches(size_kind k, uint32_t image_size) {
    switch (k) {
        case size_kind::multiple_of_32: return image_size % 32 == 0;
        case size_kind::one_above_32: return image_size % 32 == 1;
        case size_kind::odd: return image_size % 32 == 11;
    }
    return false;
}

namespace {
uint32_t wanted_residue(size_kind k) {
    switch (k) {
        case size_kind::multiple_of_32: return 0;
        case size_kind::one_above_32: return 1;
        case size_kind::odd: return 11;
    }
    return 0;
}
}  // namespace

built_image build_image(scratch& dir, const std::filesystem::path& loader, size_t size,
                        uint32_t seed, const std::string& name) {
    built_image b;
    b.kernel = test_kernel(size, seed);
    const auto kernel_path = dir / (name + ".kernel");
    b.boot_path = dir / (name + ".elf");
    b.loader_elf_path = dir / (name + ".loader.elf");
    write_bytes(kernel_path, b.kernel);
    b.run = dir.run_mkimage({"--kernel", kernel_path.string(), "--output", b.boot_path.string(),
                             "--loader-elf", b.loader_elf_path.string(), "--loader-object",
                             loader.string()});
    if (b.run.exit_status != 0) throw std::runtime_error("lumaret-mkimage failed: " + b.run.err);
    b.boot = read_elf(b.boot_path);
    b.loader = read_elf(b.loader_elf_path);
    if (b.boot.programs.size() != 1) throw std::runtime_error("boot image without one segment");
    return b;
}

built_image build_image_of_kind(scratch& dir, const std::filesystem::path& loader, size_kind kind,
                                uint32_t seed, size_t start) {
    size_t size = start;
    for (int attempt = 0; attempt < 40; ++attempt) {
        built_image b = build_image(dir, loader, size, seed, to_string(kind));
        if (matches(kind, b.image_size())) return b;
        // The stream grows about byte for byte with the random tail: step by the distance.
        const uint32_t step = (wanted_residue(kind) + 32 - b.image_size() % 32) % 32;
        size += step == 0 ? 1 : step;
    }
    throw std::runtime_error("no kernel size gave an image of the kind " + to_string(kind));
}

}  // namespace image_test
