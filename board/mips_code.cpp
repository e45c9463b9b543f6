#include "board/mips_code.hpp"

#include "boot/memory_map.hpp"

namespace board::mips {

bool is_branch_or_jump(std::uint32_t w) {
    const std::uint32_t op = opcode(w);
    if (op == 0x00) {
        const std::uint32_t funct = w & 0x3Fu;
        return funct == 0x08 || funct == 0x09;  // jr, jalr
    }
    if (op == 0x01) return rt(w) <= 0x03 || (rt(w) >= 0x10 && rt(w) <= 0x13);  // bltz.. bgezall
    if (op >= 0x02 && op <= 0x07) return true;     // j, jal, beq, bne, blez, bgtz
    if (op >= 0x14 && op <= 0x17) return true;     // the likely forms
    if (op == 0x11 && rs(w) == 0x08) return true;  // bc1f/bc1t
    return false;
}

std::optional<memory_access> decode_access(std::uint32_t w) {
    memory_access a{rs(w), simm16(w), 0, false, false, rt(w)};
    switch (opcode(w)) {
        case 0x20:
        case 0x24: a.size = 1; break;  // lb, lbu
        case 0x21:
        case 0x25: a.size = 2; break;  // lh, lhu
        case 0x23:
        case 0x30:
        case 0x31: a.size = 4; break;  // lw, ll, lwc1
        case 0x22:
        case 0x26:
            a.size = 4;
            a.partial = true;
            break;                     // lwl, lwr
        case 0x35: a.size = 8; break;  // ldc1
        case 0x28:
            a.size = 1;
            a.store = true;
            break;  // sb
        case 0x29:
            a.size = 2;
            a.store = true;
            break;  // sh
        case 0x2B:
        case 0x38:
        case 0x39:
            a.size = 4;
            a.store = true;
            break;  // sw, sc, swc1
        case 0x2A:
        case 0x2E:
            a.size = 4;
            a.store = true;
            a.partial = true;
            break;  // swl, swr
        case 0x3D:
            a.size = 8;
            a.store = true;
            break;  // sdc1
        default: return std::nullopt;
    }
    return a;
}

namespace {

bool matches(const memory_access& a, std::uint32_t ea, const access_query& q,
             const std::array<std::uint32_t, 32>& gpr) {
    if (a.store != q.store) return false;
    std::uint32_t want = q.address;
    if (q.physical) {
        ea = memory_map::physical_address(ea);
        want = memory_map::physical_address(want);
    }
    if (a.partial) {
        if ((ea & ~3u) != (want & ~3u)) return false;
    } else if (ea != want || a.size != q.size) {
        return false;
    }
    if (q.store && q.value && !a.partial && a.size <= 4) {
        const std::uint32_t mask = a.size == 4 ? 0xFFFFFFFFu : (1u << (8 * a.size)) - 1u;
        if ((gpr[a.data_reg] & mask) != (*q.value & mask)) return false;
    }
    return true;
}

}  // namespace

std::optional<std::uint32_t> locate_access(
    std::uint32_t start, const access_query& q, const std::array<std::uint32_t, 32>& gpr,
    const std::function<std::optional<std::uint32_t>(std::uint32_t)>& fetch) {
    constexpr int block_limit = 512;  // no translated block is longer
    bool in_delay_slot = false;
    for (int i = 0; i < block_limit; ++i) {
        const std::uint32_t pc = start + 4u * static_cast<std::uint32_t>(i);
        const auto w = fetch(pc);
        if (!w) return std::nullopt;
        if (const auto a = decode_access(*w)) {
            const std::uint32_t ea = gpr[a->base] + static_cast<std::uint32_t>(a->offset);
            if (matches(*a, ea, q, gpr)) return pc;
        }
        if (in_delay_slot) return std::nullopt;
        in_delay_slot = is_branch_or_jump(*w);
    }
    return std::nullopt;
}

}  // namespace board::mips
