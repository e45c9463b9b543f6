// The board model on one Unicorn engine: power-on, firmware entry, the hooks that observe the
// run, and the run itself from the entry to its end.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include <unicorn/unicorn.h>

#include "board/board.hpp"
#include "host/elf_file.hpp"
#include "board/layout.hpp"
#include "board/mips_code.hpp"

namespace board {

// Where the firmware puts one PT_LOAD segment.
struct placement {
    std::uint32_t address = 0;  // KSEG0
    std::uint32_t memsz = 0;
    std::span<const std::uint8_t> bytes;
};

// What a boot needs besides the options: the checked placements and the loader's layout.
struct boot_plan {
    std::vector<placement> segments;
    std::uint32_t entry = 0;
    std::size_t entry_segment = 0;           // the segment holding the entry
    std::uint32_t code_bytes = 0;            // of the entry segment: the part scanned for code
    std::optional<loader_layout> layout;
};
boot_plan plan_boot(const options& opts);  // throws host::tool_error

// How a run tracks down the exact PC of an exception (Unicorn does not report it): a second
// run notes the block it happened in, a third watches each instruction of that block.
struct exception_trace {
    enum class mode { off, blocks, instructions } what = mode::off;
    std::uint32_t begin = 0, end = 0;  // instructions: the block's range
    std::optional<std::uint32_t> block_start, block_end, last_pc;
};

class machine {
public:
    machine(const options& opts, const boot_plan& plan, exception_trace* trace = nullptr);
    ~machine();
    machine(const machine&) = delete;
    machine& operator=(const machine&) = delete;

    result run();

private:
    enum class stop_reason { none, run_loader, link_region, kernel, halt, fault, budget };

    // Hook entry points (static trampolines call these).
    void on_cache(std::uint32_t pc);
    void on_sync(std::uint32_t pc);
    void on_halt(std::uint32_t pc);
    void on_run_loader(std::uint32_t pc);
    void on_kernel(std::uint32_t pc);
    void on_count_mark(std::uint32_t pc);
    void on_link_region(std::uint32_t pc);
    void on_block(std::uint32_t pc, std::uint32_t size);
    void on_trace_instruction(std::uint32_t pc);
    void on_budget_step(std::uint32_t pc);
    void on_write_outside(std::uint32_t address, int size, std::int64_t value);
    bool on_unmapped(uc_mem_type type, std::uint32_t address, int size);
    void on_exception(std::uint32_t number);
    std::uint64_t on_uart_read(std::uint64_t offset, unsigned size);
    void on_uart_write(std::uint64_t offset, unsigned size, std::uint64_t value);

    friend struct hook_trampolines;

    void power_on();
    void enter_firmware();
    void add_code_hooks(std::uint32_t base, std::span<const std::uint8_t> code, bool cache_and_sync);
    void add_write_watch();
    void remove_write_watch();
    void drop_translations();
    cpu_state capture();
    void read_cp0(cpu_state& s);
    void fault(std::string what, std::optional<std::uint32_t> address, std::uint32_t pc);
    std::uint32_t locate(const mips::access_query& q);
    std::array<std::uint32_t, 32> gprs();
    std::uint32_t reg(int id);
    std::optional<std::uint32_t> fetch_word(std::uint32_t address) const;
    void stop(stop_reason why, std::uint32_t pc);
    std::uint64_t count_at(std::uint32_t pc) const;
    void compare_kernel();
    void run_rom(std::span<const std::uint32_t> code, std::span<const std::pair<int, std::uint32_t>> regs);

    const options& opts_;
    const boot_plan& plan_;
    exception_trace* trace_;
    result res_;
    uc_engine* uc_ = nullptr;
    std::vector<uc_hook> write_hooks_;
    uc_hook link_region_hook_ = 0;
    bool has_link_region_hook_ = false;

    bool probing_ = false;
    bool run_loader_done_ = false;
    bool kernel_armed_ = false;
    bool kernel_done_ = false;
    bool finishing_budget_ = false;
    std::vector<std::optional<std::uint64_t>> mark_counts_;  // per options::count_marks
    stop_reason reason_ = stop_reason::none;
    std::uint32_t stop_pc_ = 0;
    std::size_t lsr_next_ = 0;

    std::uint64_t counted_ = 0;           // instructions in the blocks entered so far
    std::uint64_t block_count_before_ = 0;
    std::uint32_t block_start_ = 0;
    std::uint32_t block_size_ = 0;
    bool counting_ = false;

public:
    bool exception_pc_unknown_ = false;  // run() finds it with two more runs
    std::uint64_t instructions_before(std::uint32_t pc) const { return count_at(pc); }
};

}  // namespace board
