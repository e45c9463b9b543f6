// Numbers and file names as the tools' command lines and messages write them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

namespace host {

std::string hex32(uint32_t v);        // 0x8180ABCD: eight digits
std::string hex32_lower(uint32_t v);  // 0x8180abcd
std::string hex(uint64_t v);          // 0x4C6B2B: as few digits as the value needs

inline std::string quoted(const std::filesystem::path& p) { return "'" + p.string() + "'"; }

// An option's value: decimal, or hexadecimal with 0x. Throws usage_error.
uint64_t parse_u64(const std::string& option, const std::string& text, uint64_t max = UINT64_MAX);
uint32_t parse_u32(const std::string& option, const std::string& text);

}  // namespace host
