// Decoding of the few MIPS32 instructions the board watches for, and the search for the
// instruction that made a memory access (Unicorn reports only the start of the translated block).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace board::mips {

constexpr std::uint32_t opcode(std::uint32_t w) { return w >> 26; }
constexpr std::uint32_t rs(std::uint32_t w) { return (w >> 21) & 31u; }
constexpr std::uint32_t rt(std::uint32_t w) { return (w >> 16) & 31u; }
constexpr std::int32_t simm16(std::uint32_t w) { return static_cast<std::int16_t>(w & 0xFFFFu); }

constexpr std::uint32_t nop = 0;
constexpr std::uint32_t op_cache = 0x2F;

constexpr bool is_cache(std::uint32_t w) { return opcode(w) == op_cache; }
// SYNC with any stype: SPECIAL, all zero but stype (bits 10..6) and function 0x0F.
constexpr bool is_sync(std::uint32_t w) { return (w & 0xFFFFF83Fu) == 0x0000000Fu; }
constexpr std::uint32_t sync_stype(std::uint32_t w) { return (w >> 6) & 31u; }
// WAIT with any code; no interrupt ever ends it on this board.
constexpr bool is_wait(std::uint32_t w) { return (w & 0xFE00003Fu) == 0x42000020u; }

// An unconditional branch or jump whose target is its own address: beq/beql with rs == rt,
// bgez/bgezl on $zero with offset -1, or j to itself.
constexpr bool is_branch_to_self(std::uint32_t w, std::uint32_t pc) {
    const std::uint32_t op = opcode(w);
    if ((op == 0x04 || op == 0x14) && rs(w) == rt(w) && simm16(w) == -1) return true;
    if (op == 0x01 && rs(w) == 0 && (rt(w) == 0x01 || rt(w) == 0x03) && simm16(w) == -1)
        return true;
    if (op == 0x02) return (((pc + 4) & 0xF0000000u) | ((w & 0x03FFFFFFu) << 2)) == pc;
    return false;
}

// Instructions after which a translated block ends (one delay slot follows the branches).
bool is_branch_or_jump(std::uint32_t w);

struct memory_access {
    std::uint32_t base = 0;
    std::int32_t offset = 0;
    std::uint32_t size = 0;  // 1, 2, 4 or 8 bytes
    bool store = false;
    bool partial = false;  // lwl/lwr/swl/swr: any byte of the aligned word
    std::uint32_t data_reg = 0;
};
std::optional<memory_access> decode_access(std::uint32_t w);

// From `start` (the block start Unicorn reports) along the straight-line code of the block,
// the first load or store that, with the current registers, addresses `address` with `size`
// bytes (for stores with that value in its data register). Translates virtual addresses to
// physical ones first when `physical` is set (for accesses reported by physical address).
struct access_query {
    std::uint32_t address = 0;
    std::uint32_t size = 0;
    bool store = false;
    std::optional<std::uint32_t> value;
    bool physical = false;
};
std::optional<std::uint32_t> locate_access(
    std::uint32_t start, const access_query& q, const std::array<std::uint32_t, 32>& gpr,
    const std::function<std::optional<std::uint32_t>(std::uint32_t)>& fetch);

}  // namespace board::mips
