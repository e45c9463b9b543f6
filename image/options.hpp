// The command line of lumaret-mkimage.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "image/kernel_compressor.hpp"

namespace mkimage {

struct options {
    std::optional<std::filesystem::path> kernel;  // compress this kernel
    std::optional<std::filesystem::path> stream;  // or link this stream as it is
    std::filesystem::path output;
    std::optional<std::filesystem::path> loader_elf;
    std::filesystem::path loader_object;
    std::filesystem::path linker_script;
    std::string cross_prefix;
    compression_settings compression;
    bool compression_options_given = false;
    std::optional<uint64_t> ram;
    bool help = false;
};

// Parses argv[1..]; throws usage_error. `cross_compile_env` is $CROSS_COMPILE, if set.
options parse_options(const std::vector<std::string>& args,
                      const std::optional<std::string>& cross_compile_env);

std::string help_text();

}  // namespace mkimage
