#include "host/text.hpp"

#include <charconv>
#include <cstdio>

#include "host/tool_error.hpp"

namespace host {
namespace {

std::string formatted(const char* format, unsigned long long v) {
    char text[24];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

}  // namespace

std::string hex32(uint32_t v) { return formatted("0x%08llX", v); }
std::string hex32_lower(uint32_t v) { return formatted("0x%08llx", v); }
std::string hex(uint64_t v) { return formatted("0x%llX", v); }

uint64_t parse_u64(const std::string& option, const std::string& text, uint64_t max) {
    std::string_view digits = text;
    int base = 10;
    if (digits.size() > 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
        base = 16;
    }
    uint64_t value = 0;
    const auto [end, ec] =
        std::from_chars(digits.data(), digits.data() + digits.size(), value, base);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        throw usage_error(option + " '" + text +
                          "': not a number (decimal, or hexadecimal with 0x)");
    if (value > max)
        throw usage_error(option + " '" + text + "': too large (at most " + std::to_string(max) +
                          ")");
    return value;
}

uint32_t parse_u32(const std::string& option, const std::string& text) {
    return static_cast<uint32_t>(parse_u64(option, text, UINT32_MAX));
}

}  // namespace host
