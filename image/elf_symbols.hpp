// The symbol values of a big-endian ELF32 file (the linked loader), by name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

namespace mkimage {

// Every defined symbol of the file's symbol table. Throws tool_error naming the file when it
// is not a big-endian ELF32 file or has no symbol table.
std::map<std::string, uint32_t> read_elf_symbols(const std::filesystem::path& path);

}  // namespace mkimage
