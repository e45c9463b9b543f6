/*
 * Reaches CP0 registers by building mtc0 and mfc0 words and running them through cpu::run_in_rom,
 * with t0 and the registers after it carrying the values. write_cp0 leaves its value in t0, so a
 * caller fills the general registers afterwards. capture_state reads what Unicorn offers directly
 * first, because its probe then overwrites t0 to t5 until the saved registers return.
 */
#include "board/cp0.hpp"

#include <stdexcept>

namespace board {
namespace {

constexpr std::uint32_t t0 = 8;
constexpr std::uint32_t ehb = 0x000000C0u;
constexpr std::uint32_t mfc0(std::uint32_t rt, cp0 rd) {
    return 0x40000000u | rt << 16 | std::uint32_t(rd) << 11;
}
// mtc0(t0, cp0::status) is 0x40000000 | 8 << 16 | 12 << 11 | 0x00800000 = 0x40886000.
constexpr std::uint32_t mtc0(std::uint32_t rt, cp0 rd) { return mfc0(rt, rd) | 0x00800000u; }

}  // namespace

void write_cp0(cpu& core, cp0 reg, std::uint32_t value) {
    core.set_reg(UC_MIPS_REG_0 + t0, value);
    if (!core.run_in_rom(std::array{mtc0(t0, reg), ehb}))
        throw std::runtime_error("emulator: the firmware could not write a CP0 register");
}

cpu_state capture_state(cpu& core, std::uint32_t pc) {
    cpu_state s{.gpr = core.gprs(),
                .hi = core.reg(UC_MIPS_REG_HI),
                .lo = core.reg(UC_MIPS_REG_LO),
                .pc = pc,
                .status = core.reg(UC_MIPS_REG_CP0_STATUS)};
    const std::pair<cp0, std::uint32_t*> probed[] = {
        {cp0::config, &s.config},   {cp0::cause, &s.cause},       {cp0::count, &s.count},
        {cp0::compare, &s.compare}, {cp0::watch_lo, &s.watch_lo}, {cp0::watch_hi, &s.watch_hi}};
    std::vector<std::uint32_t> probe;
    for (std::uint32_t i = 0; i < std::size(probed); ++i)
        probe.push_back(mfc0(t0 + i, probed[i].first));

    core.with_registers_saved([&] {
        // In user mode mfc0 can raise coprocessor unusable, so KSU is cleared for the probe;
        // s.status keeps the real value.
        if (!is_kernel_mode(s.status)) core.set_reg(UC_MIPS_REG_CP0_STATUS, s.status & ~status_ksu);
        if (!core.run_in_rom(probe)) return;  // the core cannot be probed: they stay 0
        for (std::uint32_t i = 0; i < std::size(probed); ++i)
            *probed[i].second = core.reg(UC_MIPS_REG_0 + t0 + i);
    });
    return s;
}

}  // namespace board
