// The board's processor and RAM: a 24Kc on one Unicorn engine, with the hooks through which the
// board's other parts watch a run and stop it. Nothing else talks to Unicorn.
#pragma once

#include <unicorn/unicorn.h>

#include <cstdint>
#include <functional>
#include <list>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "board/board.hpp"
#include "board/mips_code.hpp"

namespace board {

inline constexpr std::uint32_t page_bytes = 0x1000;

// Virtual addresses, the end excluded. A hook on an empty range never fires.
struct address_range {
    std::uint64_t begin = 0, end = 0;
};
inline constexpr address_range everywhere{0, std::uint64_t{1} << 32};
constexpr address_range instruction_at(std::uint32_t pc) { return {pc, pc + std::uint64_t{4}}; }

enum class stop_reason { new_code, run_loader, kernel, halt, budget, fault };
struct stop {
    stop_reason reason;
    std::uint32_t pc;  // the next instruction to execute
};

class cpu {
public:
    using code_callback = std::function<void(std::uint32_t pc, std::uint32_t bytes)>;
    using access_callback = std::function<void(const mips::access_query&)>;
    struct hook {
        cpu* owner = nullptr;
        code_callback on_code{};
        access_callback on_access{};
        uc_hook handle = 0;  // 0 once removed
    };

    // `ram` is physical memory from address 0; it must outlive the cpu.
    explicit cpu(std::span<std::uint8_t> ram);
    ~cpu();
    cpu(const cpu&) = delete;
    cpu& operator=(const cpu&) = delete;

    // Registers go by Unicorn's UC_MIPS_REG_* numbers.
    std::uint32_t reg(int id) const;
    void set_reg(int id, std::uint32_t value);
    std::array<std::uint32_t, 32> gprs() const;
    std::optional<std::uint32_t> word_at(std::uint32_t address) const;  // nullopt outside RAM
    // In an access's callback: the instruction that makes it.
    std::uint32_t pc_of(const mips::access_query& access) const;

    // Each callback runs before its block, instruction or access, and none once a stop is asked
    // for. Hooks are added and removed between runs.
    hook& on_block(address_range range, code_callback callback);
    hook& on_instruction(address_range range, code_callback callback);
    hook& on_load(address_range range, access_callback callback);
    hook& on_store(address_range range, access_callback callback);
    void remove(hook& h);
    // One page of registers: `access` gets each access by physical address, and answers a load.
    void map_device(std::uint32_t physical,
                    std::function<std::uint32_t(const mips::access_query&)> access);

    // Runs from pc to the first stop that a hook asks for, or to a fault.
    stop run_from(std::uint32_t pc);
    void request_stop(stop_reason reason, std::uint32_t pc);
    void raise_fault(std::string what, std::optional<std::uint32_t> address, std::uint32_t pc);
    const std::optional<fault_info>& fault() const { return fault_; }
    // The fault is an exception, for which Unicorn gives no PC.
    bool fault_pc_unknown() const { return fault_pc_unknown_; }

    // Runs a few instructions from a boot ROM, unseen by the hooks; false if they did not finish.
    bool run_in_rom(std::span<const std::uint32_t> code);
    // Calls `work`, then puts every register back as it was.
    void with_registers_saved(const std::function<void()>& work);

private:
    hook& add(hook h, int type, address_range range);
    void watch_for_faults();
    void drop_translations();
    bool watching() const { return !in_rom_ && !stop_; }

    uc_engine* uc_ = nullptr;
    std::span<std::uint8_t> ram_;
    std::list<hook> hooks_;  // never shrinks: translated code may still point at a removed hook
    std::function<std::uint32_t(const mips::access_query&)> device_;
    std::uint32_t device_address_ = 0;
    bool in_rom_ = false;
    bool left_rom_ = false;  // by a branch or a fault, before its code's end
    std::optional<stop> stop_;
    std::optional<fault_info> fault_;
    bool fault_pc_unknown_ = false;
};

}  // namespace board
