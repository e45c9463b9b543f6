#include "board/machine.hpp"

#include <algorithm>
#include <chrono>
#include <cstring>

#include "boot/memory_map.hpp"
#include "host/byte_order.hpp"

namespace board {

namespace {

constexpr std::uint32_t page = 0x1000u;
constexpr std::uint32_t kseg0 = memory_map::kseg0_base;
constexpr std::uint32_t kseg1 = memory_map::kseg1_base;
constexpr std::uint32_t uart_physical = memory_map::uart_physical;
constexpr std::uint32_t uart_window = page;
constexpr std::uint32_t thr_offset = memory_map::uart_thr - kseg1 - uart_physical;
constexpr std::uint32_t lsr_offset = memory_map::uart_lsr - kseg1 - uart_physical;
constexpr std::uint32_t max_ram = 0x18000000u;  // RAM ends below the SoC's registers
// A page of boot ROM at the reset vector: the firmware's few instructions and the probes that
// read CP0 registers run there; it is mapped only while they run.
constexpr std::uint32_t rom_physical = 0x1FC00000u;
constexpr std::uint32_t rom_address = kseg1 + rom_physical;
// Nothing executes here: uc_emu_start needs an end address.
constexpr std::uint64_t no_end = 0xFFFFFFFCu;

static_assert(thr_offset == 0x00 && lsr_offset == 0x14);
static_assert(max_ram <= uart_physical);

// CP0 register numbers (select 0).
constexpr std::uint32_t cp0_badvaddr = 8, cp0_count = 9, cp0_compare = 11, cp0_status = 12, cp0_cause = 13,
                        cp0_epc = 14, cp0_config = 16, cp0_watchlo = 18, cp0_watchhi = 19;
constexpr std::uint32_t mfc0(std::uint32_t rt, std::uint32_t rd) { return 0x40000000u | rt << 16 | rd << 11; }
constexpr std::uint32_t mtc0(std::uint32_t rt, std::uint32_t rd) { return 0x40800000u | rt << 16 | rd << 11; }
constexpr std::uint32_t ehb = 0x000000C0u;
constexpr std::uint32_t nop = 0;
constexpr int t0 = 8;

bool in_kseg0(std::uint32_t a) { return a >= kseg0 && a < kseg1; }


std::string hex(std::uint32_t v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08x", v);
    return buf;
}

// Unicorn's exception numbers as this core reports them, with their names.
const char* exception_name(std::uint32_t n) {
    switch (n) {
    case 12: return "address error on load or fetch";
    case 13: return "address error on store";
    case 17: return "syscall";
    case 18: return "breakpoint";
    case 19: return "coprocessor unusable";
    case 20: return "reserved instruction";
    case 21: return "integer overflow";
    case 22: return "trap";
    case 26: return "TLB miss on load or fetch";
    case 27: return "TLB miss on store";
    default: return nullptr;
    }
}

void check(uc_err e, const char* what) {
    if (e != UC_ERR_OK) throw std::runtime_error(std::string("emulator: ") + what + ": " + uc_strerror(e));
}

}  // namespace

// C callbacks for Unicorn, forwarding to the machine.
struct hook_trampolines {
    static void cache(uc_engine*, uint64_t a, uint32_t, void* m) { static_cast<machine*>(m)->on_cache(std::uint32_t(a)); }
    static void sync(uc_engine*, uint64_t a, uint32_t, void* m) { static_cast<machine*>(m)->on_sync(std::uint32_t(a)); }
    static void halt(uc_engine*, uint64_t a, uint32_t, void* m) { static_cast<machine*>(m)->on_halt(std::uint32_t(a)); }
    static void run_loader(uc_engine*, uint64_t a, uint32_t, void* m) { static_cast<machine*>(m)->on_run_loader(std::uint32_t(a)); }
    static void kernel(uc_engine*, uint64_t a, uint32_t, void* m) { static_cast<machine*>(m)->on_kernel(std::uint32_t(a)); }
    static void count_mark(uc_engine*, uint64_t a, uint32_t, void* m) { static_cast<machine*>(m)->on_count_mark(std::uint32_t(a)); }
    static void link_region(uc_engine*, uint64_t a, uint32_t, void* m) { static_cast<machine*>(m)->on_link_region(std::uint32_t(a)); }
    static void block(uc_engine*, uint64_t a, uint32_t s, void* m) { static_cast<machine*>(m)->on_block(std::uint32_t(a), s); }
    static void step(uc_engine*, uint64_t a, uint32_t, void* m) { static_cast<machine*>(m)->on_budget_step(std::uint32_t(a)); }
    static void trace(uc_engine*, uint64_t a, uint32_t, void* m) { static_cast<machine*>(m)->on_trace_instruction(std::uint32_t(a)); }
    static void write(uc_engine*, uc_mem_type, uint64_t a, int size, int64_t v, void* m) {
        static_cast<machine*>(m)->on_write_outside(std::uint32_t(a), size, v);
    }
    static bool unmapped(uc_engine*, uc_mem_type t, uint64_t a, int size, int64_t, void* m) {
        return static_cast<machine*>(m)->on_unmapped(t, std::uint32_t(a), size);
    }
    static void exception(uc_engine*, uint32_t n, void* m) { static_cast<machine*>(m)->on_exception(n); }
    static uint64_t uart_read(uc_engine*, uint64_t off, unsigned size, void* m) {
        return static_cast<machine*>(m)->on_uart_read(off, size);
    }
    static void uart_write(uc_engine*, uint64_t off, unsigned size, uint64_t v, void* m) {
        static_cast<machine*>(m)->on_uart_write(off, size, v);
    }
};

boot_plan plan_boot(const options& opts) {
    const std::string& name = opts.image.name;
    if (opts.ram_bytes == 0 || opts.ram_bytes % page != 0 || opts.ram_bytes > max_ram)
        throw host::tool_error("--ram " + std::to_string(opts.ram_bytes) +
                          ": RAM must be a non-zero multiple of 4096 bytes, at most 384 MiB");
    const host::elf_executable exe = host::read_executable(opts.image);
    boot_plan plan;
    if (opts.enter && exe.segments.size() != 1)
        throw host::tool_error(name + ": --enter needs an image with exactly one PT_LOAD segment");
    for (const auto& s : exe.segments) {
        const std::uint32_t at = opts.enter ? *opts.enter : s.vaddr;
        if (!in_kseg0(at)) throw host::tool_error(name + ": segment address " + hex(at) + " is not a KSEG0 address");
        if (at % 4 != 0) throw host::tool_error(name + ": segment address " + hex(at) + " is not word-aligned");
        const std::uint64_t end = std::uint64_t(memory_map::physical_address(at)) + s.memsz;
        if (end > opts.ram_bytes)
            throw host::tool_error(name + ": segment at " + hex(at) + " of " + std::to_string(s.memsz) +
                              " bytes lies outside RAM (" + std::to_string(opts.ram_bytes) + " bytes)");
        plan.segments.push_back({at, s.memsz, s.bytes});
    }
    plan.entry = opts.enter ? *opts.enter : exe.entry;
    const auto holds = [&](const placement& p) { return plan.entry >= p.address && plan.entry - p.address < p.memsz; };
    const auto it = std::find_if(plan.segments.begin(), plan.segments.end(), holds);
    if (it == plan.segments.end()) throw host::tool_error(name + ": entry " + hex(plan.entry) + " lies outside every segment");
    plan.entry_segment = static_cast<std::size_t>(it - plan.segments.begin());
    plan.code_bytes = static_cast<std::uint32_t>(it->bytes.size());
    if (opts.symbols) {
        plan.layout = read_layout(*opts.symbols, it->bytes);
        plan.code_bytes = plan.layout->stream_start - plan.layout->startup;
    }
    return plan;
}

machine::machine(const options& opts, const boot_plan& plan, exception_trace* trace)
    : opts_(opts), plan_(plan), trace_(trace) {
    check(uc_open(UC_ARCH_MIPS, static_cast<uc_mode>(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &uc_), "open");
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_MIPS32_24KC), "select the 24Kc");
}

machine::~machine() { uc_close(uc_); }

void machine::power_on() {
    res_.ram.resize(opts_.ram_bytes);
    for (std::size_t i = 0; i < res_.ram.size(); i += 4) {
        res_.ram[i] = std::uint8_t(power_on_fill >> 24);
        res_.ram[i + 1] = std::uint8_t(power_on_fill >> 16);
        res_.ram[i + 2] = std::uint8_t(power_on_fill >> 8);
        res_.ram[i + 3] = std::uint8_t(power_on_fill);
    }
    check(uc_mem_map_ptr(uc_, 0, res_.ram.size(), UC_PROT_ALL, res_.ram.data()), "map RAM");
    check(uc_mmio_map(uc_, uart_physical, uart_window, hook_trampolines::uart_read, this, hook_trampolines::uart_write,
                      this),
          "map the UART");
}

void machine::run_rom(std::span<const std::uint32_t> code, std::span<const std::pair<int, std::uint32_t>> regs) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint32_t w : code)
        for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(std::uint8_t(w >> shift));
    check(uc_mem_map(uc_, rom_physical, page, UC_PROT_READ | UC_PROT_EXEC), "map the boot ROM");
    check(uc_mem_write(uc_, rom_physical, bytes.data(), bytes.size()), "write the boot ROM");
    // The ROM holds other code each time: drop what was translated from it before.
    uc_ctl_remove_cache(uc_, rom_address, rom_address + page);
    for (const auto& [id, value] : regs) uc_reg_write(uc_, id, &value);
    probing_ = true;
    const uc_err e = uc_emu_start(uc_, rom_address, rom_address + 4u * (code.size() - 1), 0, 0);
    probing_ = false;
    uc_mem_unmap(uc_, rom_physical, page);
    check(e, "run the boot ROM");
}

// The firmware's part: CP0 Status and Config, every general register, a0 to a3.
void machine::enter_firmware() {
    std::vector<std::uint32_t> code{mtc0(t0, cp0_status)};
    std::vector<std::pair<int, std::uint32_t>> regs{{UC_MIPS_REG_8, opts_.status}};
    if (opts_.config) {
        code.push_back(mtc0(t0 + 1, cp0_config));
        regs.emplace_back(UC_MIPS_REG_9, *opts_.config);
    }
    code.insert(code.end(), {ehb, nop});
    run_rom(code, regs);
    for (int n = 1; n < 32; ++n) {
        const std::uint32_t v = register_fill + std::uint32_t(n);
        uc_reg_write(uc_, UC_MIPS_REG_0 + n, &v);
    }
    for (int n = 0; n < 4; ++n) uc_reg_write(uc_, UC_MIPS_REG_A0 + n, &opts_.args[n]);
    const std::uint32_t hi = register_fill + 32, lo = register_fill + 33;
    uc_reg_write(uc_, UC_MIPS_REG_HI, &hi);
    uc_reg_write(uc_, UC_MIPS_REG_LO, &lo);
    uc_reg_write(uc_, UC_MIPS_REG_PC, &plan_.entry);
}

std::uint32_t machine::reg(int id) {
    std::uint32_t v = 0;
    uc_reg_read(uc_, id, &v);
    return v;
}

std::array<std::uint32_t, 32> machine::gprs() {
    std::array<std::uint32_t, 32> g{};
    for (int n = 0; n < 32; ++n) g[n] = reg(UC_MIPS_REG_0 + n);
    return g;
}

// CP0 registers have no Unicorn register ids (but Status): a probe in the boot ROM reads them
// with mfc0, and the CPU context is restored afterwards.
void machine::read_cp0(cpu_state& s) {
    uc_context* ctx = nullptr;
    check(uc_context_alloc(uc_, &ctx), "allocate a context");
    uc_context_save(uc_, ctx);
    const std::uint32_t status = reg(UC_MIPS_REG_CP0_STATUS);
    const bool user_mode = (status & 0x18u) != 0 && (status & 0x6u) == 0;
    if (user_mode) {
        const std::uint32_t kernel_mode = status & ~0x18u;
        uc_reg_write(uc_, UC_MIPS_REG_CP0_STATUS, &kernel_mode);
    }
    const std::uint32_t probe[] = {mfc0(8, cp0_status),  mfc0(9, cp0_config),   mfc0(10, cp0_cause),
                                   mfc0(11, cp0_count),  mfc0(12, cp0_compare), mfc0(13, cp0_watchlo),
                                   mfc0(14, cp0_watchhi), nop};
    try {
        run_rom(probe, {});
        s.status = status;
        s.config = reg(UC_MIPS_REG_8 + 1);
        s.cause = reg(UC_MIPS_REG_8 + 2);
        s.count = reg(UC_MIPS_REG_8 + 3);
        s.compare = reg(UC_MIPS_REG_8 + 4);
        s.watch_lo = reg(UC_MIPS_REG_8 + 5);
        s.watch_hi = reg(UC_MIPS_REG_8 + 6);
    } catch (const std::runtime_error&) {
        s.status = status;  // the rest stays 0: the core could not be probed
    }
    uc_context_restore(uc_, ctx);
    uc_context_free(ctx);
}

cpu_state machine::capture() {
    cpu_state s;
    s.gpr = gprs();
    s.hi = reg(UC_MIPS_REG_HI);
    s.lo = reg(UC_MIPS_REG_LO);
    s.pc = reg(UC_MIPS_REG_PC);
    read_cp0(s);
    return s;
}

std::optional<std::uint32_t> machine::fetch_word(std::uint32_t address) const {
    const std::uint32_t p = memory_map::physical_address(address);
    if (address % 4 != 0 || p >= res_.ram.size() || res_.ram.size() - p < 4) return std::nullopt;
    return host::load_be32(res_.ram, p);
}

std::uint32_t machine::locate(const mips::access_query& q) {
    const std::uint32_t hint = reg(UC_MIPS_REG_PC);
    const auto pc = mips::locate_access(hint, q, gprs(), [this](std::uint32_t a) { return fetch_word(a); });
    return pc.value_or(hint);
}

void machine::stop(stop_reason why, std::uint32_t pc) {
    if (reason_ == stop_reason::none || reason_ == stop_reason::budget) {
        reason_ = why;
        stop_pc_ = pc;
    }
    uc_emu_stop(uc_);
}

void machine::fault(std::string what, std::optional<std::uint32_t> address, std::uint32_t pc) {
    if (res_.fault) return;
    res_.fault = fault_info{std::move(what), address.value_or(0), address.has_value(), pc};
    reason_ = stop_reason::none;
    stop(stop_reason::fault, pc);
}

// Instructions executed before the one at `pc`, which lies in the block entered last.
std::uint64_t machine::count_at(std::uint32_t pc) const {
    if (finishing_budget_) return counted_;  // stepped exactly
    if (pc < block_start_ || pc >= block_start_ + block_size_) return counted_;
    return block_count_before_ + (pc - block_start_) / 4;
}

void machine::on_cache(std::uint32_t pc) {
    if (probing_) return;
    const auto w = fetch_word(pc);
    if (!w || !mips::is_cache(*w)) return;
    const std::uint32_t ea = reg(UC_MIPS_REG_0 + int(mips::rs(*w))) + std::uint32_t(mips::simm16(*w));
    res_.cache_events.push_back({cache_event::kind::cache, std::uint8_t(mips::rt(*w)), ea, pc});
}

void machine::on_sync(std::uint32_t pc) {
    if (probing_) return;
    const auto w = fetch_word(pc);
    if (!w || !mips::is_sync(*w)) return;
    res_.cache_events.push_back({cache_event::kind::sync, std::uint8_t(mips::sync_stype(*w)), 0, pc});
}

void machine::on_halt(std::uint32_t pc) {
    if (probing_) return;
    const auto w = fetch_word(pc);
    if (!w || !mips::is_branch_to_self(*w, pc)) return;
    stop(stop_reason::halt, pc);
}

void machine::on_run_loader(std::uint32_t pc) {
    if (probing_ || run_loader_done_) return;
    stop(stop_reason::run_loader, pc);
}

void machine::on_kernel(std::uint32_t pc) {
    if (probing_ || !kernel_armed_ || kernel_done_) return;
    stop(stop_reason::kernel, pc);
}

// Runs before the instruction at pc, inside the block the block hook has just counted.
void machine::on_count_mark(std::uint32_t pc) {
    if (probing_ || !counting_) return;
    for (std::size_t i = 0; i < opts_.count_marks.size(); ++i)
        if (opts_.count_marks[i] == pc && !mark_counts_[i]) mark_counts_[i] = count_at(pc);
}

void machine::on_link_region(std::uint32_t pc) {
    if (probing_ || run_loader_done_) return;
    stop(stop_reason::link_region, pc);
}

void machine::on_block(std::uint32_t pc, std::uint32_t size) {
    if (probing_) return;
    if (trace_ && trace_->what == exception_trace::mode::blocks) {
        trace_->block_start = pc;
        trace_->block_end = pc + size;
    }
    if (!counting_ || finishing_budget_) return;
    block_count_before_ = counted_;
    block_start_ = pc;
    block_size_ = size;
    const std::uint64_t n = size / 4;
    if (opts_.budget && counted_ + n > opts_.budget) {
        stop(stop_reason::budget, pc);
        return;
    }
    counted_ += n;
}

void machine::on_budget_step(std::uint32_t pc) {
    if (probing_ || !finishing_budget_) return;
    if (counted_ >= opts_.budget) {
        stop(stop_reason::budget, pc);
        return;
    }
    ++counted_;
}

void machine::on_trace_instruction(std::uint32_t pc) {
    if (!probing_) trace_->last_pc = pc;
}

void machine::on_write_outside(std::uint32_t address, int size, std::int64_t value) {
    if (probing_) return;
    const auto v = static_cast<std::uint32_t>(value);
    const std::uint32_t pc = locate({address, std::uint32_t(size), true, v, false});
    ++res_.writes_outside_total;
    if (res_.writes_outside.size() < result::max_writes_recorded)
        res_.writes_outside.push_back({address, std::uint32_t(size), v, pc});
}

bool machine::on_unmapped(uc_mem_type type, std::uint32_t address, int size) {
    if (probing_) return false;
    switch (type) {
    case UC_MEM_FETCH_UNMAPPED: fault("fetch from unmapped address", address, address); break;
    case UC_MEM_WRITE_UNMAPPED:
        fault("write to unmapped address", address, locate({address, std::uint32_t(size), true, {}, false}));
        break;
    default: fault("read of unmapped address", address, locate({address, std::uint32_t(size), false, {}, false}));
    }
    return false;
}

void machine::on_exception(std::uint32_t number) {
    if (probing_) {
        uc_emu_stop(uc_);
        return;
    }
    const char* name = exception_name(number);
    std::string what = name ? name : "exception " + std::to_string(number);
    // Unicorn leaves the PC after a syscall; for the others it does not report it.
    const std::uint32_t pc = number == 17 ? reg(UC_MIPS_REG_PC) - 4 : 0;
    fault(what, std::nullopt, pc);
    if (number != 17) exception_pc_unknown_ = true;
}

std::uint64_t machine::on_uart_read(std::uint64_t offset, unsigned size) {
    if (offset == lsr_offset && size == 4) {
        ++res_.lsr_reads;
        if (lsr_next_ < opts_.lsr_script.size()) return opts_.lsr_script[lsr_next_++];
        return memory_map::uart_lsr_thr_empty;
    }
    const std::uint32_t address = kseg1 + uart_physical + std::uint32_t(offset);
    fault("UART: " + std::to_string(size) + "-byte load from a register the board does not model", address,
          locate({address, size, false, {}, true}));
    return 0;
}

void machine::on_uart_write(std::uint64_t offset, unsigned size, std::uint64_t value) {
    if (offset == thr_offset && size == 4) {
        res_.thr_words.push_back(std::uint32_t(value));
        res_.console.push_back(static_cast<char>(value & 0xFFu));
        return;
    }
    const std::uint32_t address = kseg1 + uart_physical + std::uint32_t(offset);
    fault("UART: " + std::to_string(size) + "-byte store to a register the board does not model", address,
          locate({address, size, true, std::uint32_t(value), true}));
}

void machine::add_code_hooks(std::uint32_t base, std::span<const std::uint8_t> code, bool cache_and_sync) {
    for (std::size_t off = 0; off + 4 <= code.size(); off += 4) {
        const std::uint32_t w = host::load_be32(code, off);
        const std::uint32_t pc = base + std::uint32_t(off);
        void* cb = nullptr;
        if (cache_and_sync && mips::is_cache(w)) cb = reinterpret_cast<void*>(hook_trampolines::cache);
        else if (cache_and_sync && mips::is_sync(w)) cb = reinterpret_cast<void*>(hook_trampolines::sync);
        else if (mips::is_branch_to_self(w, pc)) cb = reinterpret_cast<void*>(hook_trampolines::halt);
        if (!cb) continue;
        uc_hook h;
        check(uc_hook_add(uc_, &h, UC_HOOK_CODE, cb, this, pc, pc), "add a code hook");
    }
}

// Write hooks over RAM outside the loader's regions, in the KSEG0 and the KSEG1 view.
void machine::add_write_watch() {
    if (!plan_.layout) return;
    std::vector<address_range> allowed = allowed_writes(*plan_.layout);
    std::sort(allowed.begin(), allowed.end(), [](auto& a, auto& b) { return a.begin < b.begin; });
    const std::uint32_t ram_end = kseg0 + opts_.ram_bytes;
    std::uint32_t from = kseg0;
    std::vector<address_range> outside;
    for (const auto& r : allowed) {
        if (r.begin > from) outside.push_back({from, std::min(r.begin, ram_end)});
        from = std::max(from, r.end);
    }
    if (from < ram_end) outside.push_back({from, ram_end});
    for (const auto& r : outside) {
        if (r.begin >= r.end) continue;
        for (const std::uint32_t window : {0u, kseg1 - kseg0}) {
            uc_hook h;
            check(uc_hook_add(uc_, &h, UC_HOOK_MEM_WRITE, reinterpret_cast<void*>(hook_trampolines::write), this,
                              r.begin + window, r.end - 1 + window),
                  "add a write hook");
            write_hooks_.push_back(h);
        }
    }
}

void machine::drop_translations() {
    for (const std::uint32_t window : {kseg0, kseg1}) uc_ctl_remove_cache(uc_, window, window + opts_.ram_bytes);
}

void machine::remove_write_watch() {
    for (const uc_hook h : write_hooks_) uc_hook_del(uc_, h);
    write_hooks_.clear();
}

void machine::compare_kernel() {
    if (!opts_.expected_kernel) return;
    const auto& want = opts_.expected_kernel->bytes;
    kernel_comparison c;
    c.expected_size = want.size();
    const std::size_t base = memory_map::physical_address(memory_map::kernel_address);
    const std::size_t have = res_.ram.size() - base;
    const std::size_t n = std::min(want.size(), have);
    const auto mismatch = std::mismatch(want.begin(), want.begin() + std::ptrdiff_t(n), res_.ram.begin() + std::ptrdiff_t(base));
    c.offset = std::size_t(mismatch.first - want.begin());
    if (c.offset < n) {
        c.expected = want[c.offset];
        c.actual = res_.ram[base + c.offset];
    } else if (n < want.size()) {
        c.expected = want[n];
    } else {
        c.matches = true;
    }
    res_.kernel_compare = c;
}

result machine::run() {
    power_on();
    for (const auto& s : plan_.segments) {
        std::copy(s.bytes.begin(), s.bytes.end(), res_.ram.begin() + memory_map::physical_address(s.address));
        std::fill_n(res_.ram.begin() + memory_map::physical_address(s.address) + std::ptrdiff_t(s.bytes.size()), s.memsz - s.bytes.size(), 0);
    }
    enter_firmware();
    res_.entry = capture();
    res_.entry.pc = plan_.entry;
    res_.layout = plan_.layout;

    uc_hook h;
    check(uc_hook_add(uc_, &h, UC_HOOK_MEM_UNMAPPED, reinterpret_cast<void*>(hook_trampolines::unmapped), this, 1, 0),
          "add the unmapped-access hook");
    check(uc_hook_add(uc_, &h, UC_HOOK_INTR, reinterpret_cast<void*>(hook_trampolines::exception), this, 1, 0),
          "add the exception hook");

    // Code hooks: cache, sync and halts in the image's code where the firmware placed it and
    // where it runs once relocated to the link address.
    for (std::size_t i = 0; i < plan_.segments.size(); ++i) {
        const auto& s = plan_.segments[i];
        const bool entry_segment = i == plan_.entry_segment;
        const auto code = entry_segment ? s.bytes.first(std::min<std::size_t>(plan_.code_bytes, s.bytes.size())) : s.bytes;
        add_code_hooks(s.address, code, true);
        if (entry_segment && s.address != memory_map::link_address) add_code_hooks(memory_map::link_address, code, true);
    }
    if (plan_.layout) {
        check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(hook_trampolines::run_loader), this,
                          plan_.layout->run_loader, plan_.layout->run_loader),
              "add the run_loader hook");
    } else {
        // Without symbols, run_loader is the first instruction run at or above the link address.
        check(uc_hook_add(uc_, &link_region_hook_, UC_HOOK_BLOCK, reinterpret_cast<void*>(hook_trampolines::link_region),
                          this, memory_map::link_address, kseg0 + opts_.ram_bytes - 1),
              "add the link-region hook");
        has_link_region_hook_ = true;
    }
    check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(hook_trampolines::kernel), this,
                      memory_map::kernel_address, memory_map::kernel_address),
          "add the kernel-entry hook");
    add_write_watch();
    counting_ = opts_.count_instructions || opts_.budget != 0;
    mark_counts_.assign(opts_.count_marks.size(), std::nullopt);
    if (opts_.count_instructions)
        for (const std::uint32_t mark : opts_.count_marks)
            check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(hook_trampolines::count_mark), this,
                              mark, mark),
                  "add a count-mark hook");
    if (counting_ || (trace_ && trace_->what == exception_trace::mode::blocks))
        check(uc_hook_add(uc_, &h, UC_HOOK_BLOCK, reinterpret_cast<void*>(hook_trampolines::block), this, 1, 0),
              "add the block hook");
    if (trace_ && trace_->what == exception_trace::mode::instructions)
        check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(hook_trampolines::trace), this, trace_->begin,
                          trace_->end - 1),
              "add the trace hook");

    instruction_counts counts;
    std::uint32_t pc = plan_.entry;
    bool in_kernel = false;
    double seconds = 0;
    for (;;) {
        reason_ = stop_reason::none;
        const auto t0 = std::chrono::steady_clock::now();
        const uc_err e = uc_emu_start(uc_, pc, no_end, 0, 0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (e != UC_ERR_OK && !res_.fault) fault(std::string("emulator stopped: ") + uc_strerror(e), std::nullopt, reg(UC_MIPS_REG_PC));
        if (reason_ == stop_reason::none) {
            fault("emulation ended without a reason", std::nullopt, reg(UC_MIPS_REG_PC));
            reason_ = stop_reason::fault;
        }
        if (reason_ == stop_reason::fault) {
            res_.end = end_kind::fault;
            if (counting_ && res_.fault) counted_ = count_at(res_.fault->pc);
            break;
        }
        if (reason_ == stop_reason::budget) {
            if (finishing_budget_ || counted_ >= opts_.budget) {
                res_.end = end_kind::budget;
                break;
            }
            // Stopped at the start of the block that would exceed the budget: step through
            // the rest instruction by instruction.
            finishing_budget_ = true;
            check(uc_hook_add(uc_, &h, UC_HOOK_CODE, reinterpret_cast<void*>(hook_trampolines::step), this, 1, 0),
                  "add the step hook");
            drop_translations();  // the hook reaches only code translated from now on
            pc = stop_pc_;
            continue;
        }
        if (reason_ == stop_reason::halt) {
            res_.halt_pc = stop_pc_;
            res_.end = in_kernel ? end_kind::kernel_halted : end_kind::halted;
            if (counting_) counted_ = count_at(stop_pc_);
            break;
        }
        pc = stop_pc_;
        if (counting_) counted_ = count_at(stop_pc_);
        if (reason_ == stop_reason::run_loader || reason_ == stop_reason::link_region) {
            run_loader_done_ = true;
            kernel_armed_ = true;
            if (reason_ == stop_reason::run_loader) {
                res_.run_loader_entry = capture();
                res_.run_loader_entry->pc = pc;
            } else {
                uc_hook_del(uc_, link_region_hook_);
                has_link_region_hook_ = false;
            }
            if (counting_) counts.to_run_loader = counted_;
            continue;
        }
        if (reason_ == stop_reason::kernel) {
            kernel_done_ = true;
            res_.kernel_entry = capture();
            res_.kernel_entry->pc = pc;
            if (counting_) counts.to_kernel = counted_;
            compare_kernel();
            if (!opts_.run_kernel) {
                res_.end = end_kind::kernel_entered;
                break;
            }
            // The kernel owns all of memory now: no region check; its halts are watched.
            remove_write_watch();
            const std::uint32_t kernel_end = plan_.layout ? plan_.layout->kernel_end : memory_map::link_address;
            const auto from = res_.ram.begin() + memory_map::physical_address(memory_map::kernel_address);
            std::vector<std::uint8_t> kernel(from, from + (kernel_end - memory_map::kernel_address));
            add_code_hooks(memory_map::kernel_address, kernel, false);
            drop_translations();  // the new hooks reach only code translated from now on
            in_kernel = true;
            continue;
        }
    }
    res_.seconds = seconds;
    if (counting_) {
        counts.total = counted_;
        counts.at_marks = mark_counts_;
        res_.instructions = counts;
    }
    res_.final_state = capture();
    return std::move(res_);
}

}  // namespace board
