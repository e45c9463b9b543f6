/*
 * Drives the Unicorn engine: it maps the caller's RAM, routes hook callbacks and device accesses,
 * and turns engine errors into faults. run_from clears stop_, drops old translations and starts
 * the engine; a hook then ends the run through request_stop or raise_fault, which record the
 * reason before they halt the engine. Once stop_ is set, watching() silences the remaining hooks.
 * fault_ is never cleared, so the first fault stands for the life of the object. run_in_rom
 * borrows the same engine for short code, and in_rom_ tells hooks, device and faults that the
 * program itself is not running.
 */
#include "board/cpu.hpp"

#include <stdexcept>

#include "boot/memory_map.hpp"
#include "host/byte_order.hpp"

namespace board {
namespace {

// A page of boot ROM at the reset vector, mapped only while it runs.
constexpr std::uint32_t rom_physical = 0x1FC00000u;
constexpr std::uint64_t rom_address = memory_map::kseg1_base + rom_physical;
// Nothing executes here: uc_emu_start needs an end address.
constexpr std::uint64_t no_end = 0xFFFFFFFCu;

void check(uc_err e, const char* what) {
    if (e != UC_ERR_OK)
        throw std::runtime_error(std::string("emulator: ") + what + ": " + uc_strerror(e));
}

template <class Function>
uc_hook add_raw_hook(uc_engine* uc, int type, Function* callback, void* data, address_range range) {
    // Unicorn includes the end of a range, so instruction_at(0x80001000) is passed as 0x80001000
    // to 0x80001003. For an empty range the handle stays 0, which add()'s callbacks and remove()
    // take as no hook.
    uc_hook handle = 0;
    // Unicorn would take an empty range for every address.
    if (range.begin < range.end)
        check(uc_hook_add(uc, &handle, type, reinterpret_cast<void*>(callback), data, range.begin,
                          range.end - 1),
              "add a hook");
    return handle;
}

// Unicorn's exception numbers as this core reports them.
std::string exception_name(std::uint32_t number) {
    switch (number) {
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
        default: return "exception " + std::to_string(number);
    }
}

mips::access_query access_of(bool store, std::uint64_t address, unsigned size,
                             std::uint64_t value) {
    mips::access_query access{.address = std::uint32_t(address), .size = size, .store = store};
    // Only a store has a value to pass on: a load is reported before its data is read.
    if (store) access.value = std::uint32_t(value);
    return access;
}

}  // namespace

cpu::cpu(std::span<std::uint8_t> ram) : ram_(ram) {
    // The model has to be chosen before the engine is first used. RAM is mapped by pointer, so the
    // program's stores land directly in the caller's buffer, whose size must be a multiple of
    // 4096.
    check(uc_open(UC_ARCH_MIPS, uc_mode(UC_MODE_MIPS32 | UC_MODE_BIG_ENDIAN), &uc_), "open");
    check(uc_ctl_set_cpu_model(uc_, UC_CPU_MIPS32_24KC), "select the 24Kc");
    check(uc_mem_map_ptr(uc_, 0, ram.size(), UC_PROT_ALL, ram.data()), "map RAM");
    watch_for_faults();
}

cpu::~cpu() { uc_close(uc_); }

std::uint32_t cpu::reg(int id) const {
    std::uint32_t value = 0;
    uc_reg_read(uc_, id, &value);
    return value;
}

void cpu::set_reg(int id, std::uint32_t value) { uc_reg_write(uc_, id, &value); }

std::array<std::uint32_t, 32> cpu::gprs() const {
    std::array<std::uint32_t, 32> values{};
    for (int n = 0; n < 32; ++n) values[n] = reg(UC_MIPS_REG_0 + n);
    return values;
}

std::optional<std::uint32_t> cpu::word_at(std::uint32_t address) const {
    const std::uint32_t physical = memory_map::physical_address(address);
    // RAM ends on a page boundary, so an aligned address below its end has all four of its bytes.
    if (address % 4 != 0 || physical >= ram_.size()) return std::nullopt;
    return host::load_be32(ram_, physical);
}

std::uint32_t cpu::pc_of(const mips::access_query& access) const {
    // Inside an access callback the PC register is taken as the start of the running block. The
    // search goes from there with the present register values, and if it finds nothing the block's
    // start is the answer.
    const std::uint32_t block = reg(UC_MIPS_REG_PC);
    const auto fetch = [this](std::uint32_t address) { return word_at(address); };
    return mips::locate_access(block, access, gprs(), fetch).value_or(block);
}

cpu::hook& cpu::add(hook new_hook, int type, address_range range) {
    const auto code = [](uc_engine*, std::uint64_t pc, std::uint32_t bytes, void* data) {
        const hook& h = *static_cast<hook*>(data);
        if (h.handle && h.owner->watching()) h.on_code(std::uint32_t(pc), bytes);
    };
    const auto access = [](uc_engine*, uc_mem_type kind, std::uint64_t address, int size,
                           std::int64_t value, void* data) {
        const hook& h = *static_cast<hook*>(data);
        if (h.handle && h.owner->watching())
            h.on_access(access_of(kind == UC_MEM_WRITE, address, size, value));
    };
    // Unicorn is handed the address of h, so the hook must be in its final place before it is
    // added; a std::list never moves its elements.
    hook& h = hooks_.emplace_back(std::move(new_hook));
    h.owner = this;
    h.handle = h.on_code ? add_raw_hook(uc_, type, +code, &h, range)
                         : add_raw_hook(uc_, type, +access, &h, range);
    return h;
}

cpu::hook& cpu::on_block(address_range range, code_callback callback) {
    return add({.on_code = std::move(callback)}, UC_HOOK_BLOCK, range);
}
cpu::hook& cpu::on_instruction(address_range range, code_callback callback) {
    return add({.on_code = std::move(callback)}, UC_HOOK_CODE, range);
}
cpu::hook& cpu::on_load(address_range range, access_callback callback) {
    return add({.on_access = std::move(callback)}, UC_HOOK_MEM_READ, range);
}
cpu::hook& cpu::on_store(address_range range, access_callback callback) {
    return add({.on_access = std::move(callback)}, UC_HOOK_MEM_WRITE, range);
}

void cpu::remove(hook& h) {
    // The entry stays in hooks_ with handle 0, which also makes a second removal do nothing.
    if (h.handle) uc_hook_del(uc_, h.handle);
    h.handle = 0;
}

void cpu::map_device(std::uint32_t physical,
                     std::function<std::uint32_t(const mips::access_query&)> access) {
    device_ = std::move(access);
    device_address_ = physical;
    static constexpr auto forward = [](void* data, mips::access_query a) -> std::uint64_t {
        const cpu& self = *static_cast<cpu*>(data);
        // Unicorn passes the offset within the page: offset 5 of a device at 0x10000000 becomes
        // 0x10000005.
        a.address += self.device_address_;
        a.physical = true;
        // During a ROM run or after a fault the device sees nothing: a load reads 0 and a store is
        // dropped.
        return self.in_rom_ || self.fault_ ? 0 : self.device_(a);
    };
    const auto load = [](uc_engine*, std::uint64_t offset, unsigned size, void* data) {
        return forward(data, access_of(false, offset, size, 0));
    };
    const auto store = [](uc_engine*, std::uint64_t offset, unsigned size, std::uint64_t value,
                          void* data) { forward(data, access_of(true, offset, size, value)); };
    check(uc_mmio_map(uc_, physical, page_bytes, load, this, store, this), "map a device");
}

void cpu::watch_for_faults() {
    const auto unmapped = [](uc_engine*, uc_mem_type kind, std::uint64_t at, int size, std::int64_t,
                             void* data) {
        cpu& self = *static_cast<cpu*>(data);
        const auto address = std::uint32_t(at);
        const bool store = kind == UC_MEM_WRITE_UNMAPPED;
        if (kind == UC_MEM_FETCH_UNMAPPED)
            self.raise_fault("fetch from unmapped address", address, address);
        else
            self.raise_fault(
                store ? "write to unmapped address" : "read of unmapped address", address,
                self.pc_of({.address = address, .size = unsigned(size), .store = store}));
        // False makes the engine end with an error. run_from then raises a fault too, but this
        // more precise one came first and is kept.
        return false;
    };
    const auto exception = [](uc_engine*, std::uint32_t number, void* data) {
        cpu& self = *static_cast<cpu*>(data);
        // This has to come before raise_fault, which sets fault_: the flag must describe the
        // recorded fault, not a later exception.
        if (!self.in_rom_ && !self.fault_) self.fault_pc_unknown_ = true;
        self.raise_fault(exception_name(number), std::nullopt, 0);
    };
    add_raw_hook(uc_, UC_HOOK_MEM_UNMAPPED, +unmapped, this, everywhere);
    add_raw_hook(uc_, UC_HOOK_INTR, +exception, this, everywhere);
}

// A hook reaches only the code that is translated after it was added.
void cpu::drop_translations() {
    const std::uint64_t begin = memory_map::kseg0_base;
    uc_ctl_remove_cache(uc_, begin, begin + ram_.size());
}

stop cpu::run_from(std::uint32_t pc) {
    stop_.reset();
    drop_translations();
    const uc_err e = uc_emu_start(uc_, pc, no_end, 0, 0);
    // A return that no hook asked for counts as a fault too. On a core without an earlier fault,
    // raise_fault fills stop_, which the return below needs.
    if (e != UC_ERR_OK || !stop_)
        raise_fault(std::string("emulator stopped: ") + uc_strerror(e), std::nullopt,
                    reg(UC_MIPS_REG_PC));
    return *stop_;
}

void cpu::request_stop(stop_reason reason, std::uint32_t pc) {
    // With stop_ set, watching() is false, so when two hooks sit on one instruction, the first to
    // ask for a stop decides the reason.
    stop_ = {reason, pc};
    uc_emu_stop(uc_);
}

void cpu::raise_fault(std::string what, std::optional<std::uint32_t> address, std::uint32_t pc) {
    // A fault in the ROM only fails that attempt. Outside it, the first fault is kept and replaces
    // a stop already asked for.
    if (in_rom_) {
        left_rom_ = true;
    } else if (!fault_) {
        fault_ = {std::move(what), address.value_or(0), address.has_value(), pc};
        stop_ = {stop_reason::fault, pc};
    }
    uc_emu_stop(uc_);
}

bool cpu::run_in_rom(std::span<const std::uint32_t> code) {
    // A run that ended in a delay slot leaves its branch pending, and the core takes it after the
    // ROM's first instruction. So that one is a nop, a guard stops the core at the branch's
    // target, and a second attempt starts clean.
    std::vector<std::uint8_t> rom(page_bytes);  // all nops
    // Instruction i goes to offset 4 * (i + 1): two instructions occupy offsets 4 and 8, and the
    // run ends at offset 12. The page has room for 1023.
    for (std::size_t i = 0; i < code.size(); ++i) host::store_be32(rom, 4 * (i + 1), code[i]);
    const std::uint64_t end = rom_address + 4 * (code.size() + 1);
    check(uc_mem_map(uc_, rom_physical, page_bytes, UC_PROT_READ | UC_PROT_EXEC), "map the ROM");
    check(uc_mem_write(uc_, rom_physical, rom.data(), rom.size()), "write the ROM");
    // Each call puts new code at the same address, so the translation of the previous code has to
    // go.
    uc_ctl_remove_cache(uc_, rom_address, rom_address + page_bytes);
    const auto stop_outside_rom = [](uc_engine* uc, std::uint64_t pc, std::uint32_t, void* data) {
        cpu& self = *static_cast<cpu*>(data);
        // The subtraction is unsigned: a pc below the ROM wraps to a huge value, so one comparison
        // covers both sides.
        if (!self.in_rom_ || pc - rom_address < page_bytes) return;
        self.left_rom_ = true;
        uc_emu_stop(uc);
    };
    // The guard is added before RAM's translations are dropped; blocks translated earlier would
    // run on without calling it.
    const uc_hook guard = add_raw_hook(uc_, UC_HOOK_BLOCK, +stop_outside_rom, this, everywhere);
    drop_translations();

    in_rom_ = true;
    const auto attempt = [&] {
        left_rom_ = false;
        return uc_emu_start(uc_, rom_address, end, 0, 0) == UC_ERR_OK && !left_rom_;
    };
    // The second attempt runs the code again from its first instruction, so the code must bear
    // repetition.
    const bool finished = attempt() || attempt();
    in_rom_ = false;

    uc_hook_del(uc_, guard);
    uc_mem_unmap(uc_, rom_physical, page_bytes);
    return finished;
}

void cpu::with_registers_saved(const std::function<void()>& work) {
    uc_context* context = nullptr;
    check(uc_context_alloc(uc_, &context), "allocate a context");
    // The context holds registers, not memory, so `work` must copy out any register value it wants
    // to keep.
    uc_context_save(uc_, context);
    work();
    uc_context_restore(uc_, context);
    uc_context_free(context);
}

}  // namespace board
