/*
 * Turns the options into a machine ready to run the image. plan_boot does the checking: it rejects
 * bad options, places the segments, finds the one that holds the entry and reads the layout from
 * it if symbols are given. loaded_ram relies on those checks and copies without testing bounds
 * again. set_entry_registers comes last, on a core that already exists.
 */
#include "board/firmware.hpp"

#include <algorithm>

#include "board/cp0.hpp"
#include "board/layout.hpp"
#include "boot/memory_map.hpp"
#include "host/byte_order.hpp"
#include "host/text.hpp"

namespace board {
namespace {

constexpr std::uint32_t max_ram = 384u << 20;
// RAM starts at physical 0, so its largest size, 0x18000000, must not reach past the start of the
// UART's page.
static_assert(max_ram <= memory_map::uart_physical);

// Left set for the loader to clear; none of these bits raises an exception.
constexpr std::uint32_t leftover_cause = 0x00800000u;     // IV
constexpr std::uint32_t leftover_watch_lo = 0x00001000u;  // an address, not enabled
constexpr std::uint32_t leftover_watch_hi = 0x00000008u;  // a mask bit

void check_options(const options& opts) {
    if (opts.ram_bytes == 0 || opts.ram_bytes % page_bytes != 0 || opts.ram_bytes > max_ram)
        throw host::tool_error("--ram " + std::to_string(opts.ram_bytes) +
                               ": RAM must be a non-zero multiple of 4096 bytes, at most 384 MiB");
    if (!is_kernel_mode(opts.status))
        throw host::tool_error("--status " + host::hex32_lower(opts.status) +
                               ": the firmware enters the image in kernel mode, so KSU must be 0 "
                               "unless EXL or ERL is set");
    if (opts.expected_kernel && opts.expected_kernel->bytes.empty())
        throw host::tool_error(opts.expected_kernel->name + ": the expected kernel is empty");
}

void check_placement(const options& opts, const host::elf_segment& s) {
    const std::string segment = opts.image.name + ": segment address " + host::hex32_lower(s.vaddr);
    if (s.vaddr < memory_map::kseg0_base || s.vaddr >= memory_map::kseg1_base)
        throw host::tool_error(segment + " is not a KSEG0 address");
    if (s.vaddr % 4 != 0) throw host::tool_error(segment + " is not word-aligned");
    // The sum is made in 64 bits: physical 0x1000 plus a memsz of 0xFFFFF000 would come to 0 in 32
    // bits and pass.
    if (std::uint64_t{memory_map::physical_address(s.vaddr)} + s.memsz > opts.ram_bytes)
        throw host::tool_error(segment + " with " + std::to_string(s.memsz) +
                               " bytes lies outside RAM (" + std::to_string(opts.ram_bytes) +
                               " bytes)");
}

}  // namespace

boot_plan plan_boot(const options& opts) {
    check_options(opts);
    const std::string& name = opts.image.name;
    const host::elf_executable exe = host::read_executable(opts.image);
    boot_plan plan{.segments = exe.segments, .entry = exe.entry};
    // Moves the only segment and enters at its first byte. This precedes check_placement, so the
    // new address is checked like a linked one.
    if (opts.enter) {
        if (plan.segments.size() != 1)
            throw host::tool_error(name +
                                   ": --enter needs an image with exactly one PT_LOAD segment");
        plan.entry = plan.segments[0].vaddr = *opts.enter;
    }
    for (const host::elf_segment& s : plan.segments) check_placement(opts, s);

    const auto entered = std::ranges::find_if(
        plan.segments, [&](const host::elf_segment& s) { return plan.entry - s.vaddr < s.memsz; });
    if (entered == plan.segments.end())
        throw host::tool_error(name + ": entry " + host::hex32_lower(plan.entry) +
                               " lies outside every segment");
    if (opts.symbols) plan.layout = read_layout(*opts.symbols, name, entered->bytes);
    return plan;
}

std::vector<std::uint8_t> loaded_ram(const options& opts, const boot_plan& plan) {
    std::vector<std::uint8_t> ram(opts.ram_bytes);
    for (std::size_t at = 0; at < ram.size(); at += 4) host::store_be32(ram, at, power_on_fill);
    for (const host::elf_segment& s : plan.segments) {
        const auto start = ram.begin() + memory_map::physical_address(s.vaddr);
        // The rest of memsz is zeroed: a segment with 0x100 bytes and a memsz of 0x180 gets 0x80
        // zeros.
        std::fill(std::ranges::copy(s.bytes, start).out, start + s.memsz, 0);
    }
    return ram;
}

void set_entry_registers(cpu& core, const options& opts) {
    // CP0 comes first because write_cp0 overwrites t0, which the fill below then sets.
    write_cp0(core, cp0::cause, leftover_cause);
    write_cp0(core, cp0::watch_lo, leftover_watch_lo);
    write_cp0(core, cp0::watch_hi, leftover_watch_hi);
    if (opts.config) write_cp0(core, cp0::config, *opts.config);
    write_cp0(core, cp0::status, opts.status);
    // Register n gets register_fill + n, so a leftover value tells which register it came from.
    // Register 0 is hardwired to zero, and the arguments replace the fill in a0 to a3.
    for (int n = 1; n < 32; ++n) core.set_reg(UC_MIPS_REG_0 + n, register_fill + n);
    for (int n = 0; n < 4; ++n) core.set_reg(UC_MIPS_REG_A0 + n, opts.args[n]);
    core.set_reg(UC_MIPS_REG_HI, register_fill + 32);
    core.set_reg(UC_MIPS_REG_LO, register_fill + 33);
}

}  // namespace board
