// The emulated board: a big-endian MIPS32 24Kc on Unicorn with RAM from physical 0, the SoC
// UART at physical 0x18020000 and a boot firmware that places an ELF's PT_LOAD segments and
// enters it. board::run boots one image and returns everything it observed.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "host/file_io.hpp"
#include "host/tool_error.hpp"

namespace board {

inline constexpr std::uint32_t default_ram_bytes = 64u << 20;
// Every word of RAM holds this at power-on; executed, it is a reserved instruction.
inline constexpr std::uint32_t power_on_fill = 0xDEADBEEFu;
// Four distinct non-zero boot arguments.
inline constexpr std::array<std::uint32_t, 4> default_args{0x12345678u, 0x9ABCDEF0u, 0x0F1E2D3Cu,
                                                           0xA5A55A5Au};
// The core's reset state: BEV and ERL set.
inline constexpr std::uint32_t default_status = 0x00400004u;
// Every other general register holds this plus its number when the firmware enters the image.
inline constexpr std::uint32_t register_fill = 0x5EED0000u;

struct options {
    host::file_image image;                            // the ELF that the firmware boots
    std::array<std::uint32_t, 4> args = default_args;  // a0 to a3 at the entry
    std::uint32_t ram_bytes = default_ram_bytes;       // multiple of 4096, at most 384 MiB
    std::optional<std::uint32_t> enter;                // place the one segment here and enter at it
    std::uint32_t status = default_status;  // written to CP0 Status (mtc0) before the entry
    std::optional<std::uint32_t>
        config;  // written to CP0 Config; the core keeps its reset value otherwise
    std::optional<host::file_image> symbols;  // the linked loader ELF: run_loader and the regions
    std::optional<host::file_image> expected_kernel;  // compared with memory at the kernel entry
    bool run_kernel = false;                          // let the kernel run until it halts
    std::uint64_t budget = 0;                         // instructions; 0: no limit
    bool count_instructions = false;
    std::vector<std::uint32_t> lsr_script;  // values of the first LSR loads, then 0x20
    std::function<void(char)> on_console;   // gets each character as the UART takes it
    // With count_instructions: addresses at whose first execution the count is noted.
    std::vector<std::uint32_t> count_marks;
};

enum class end_kind {
    kernel_entered,  // stopped at the kernel's first instruction
    kernel_halted,   // with run_kernel: the kernel reached a branch to itself or a wait
    halted,          // the same before the kernel was entered
    fault,           // an access to nothing, an exception or a UART access the board does not model
    budget,          // the instruction budget is used up
};
const char* to_string(end_kind kind);

// General registers, HI/LO, PC and the CP0 registers the loader touches.
struct cpu_state {
    std::array<std::uint32_t, 32> gpr{};
    std::uint32_t hi = 0, lo = 0, pc = 0;
    std::uint32_t status = 0, config = 0, cause = 0, count = 0, compare = 0, watch_lo = 0,
                  watch_hi = 0;
    std::uint32_t a(int n) const { return gpr[4 + n]; }
    std::uint32_t sp() const { return gpr[29]; }
    std::uint32_t ra() const { return gpr[31]; }
};

// One executed cache or sync instruction, in program order.
struct cache_event {
    enum class kind : std::uint8_t { cache, sync };
    kind what = kind::cache;
    std::uint8_t op = 0;        // cache: the 5-bit operation; sync: the stype
    std::uint32_t address = 0;  // cache: the effective (virtual) address
    std::uint32_t pc = 0;
    bool operator==(const cache_event&) const = default;
};

// Consecutive cache events grouped: lines first, first + 32, ..., last, each receiving the
// same operations in the same order; `event_index` is the run's first event.
struct cache_run {
    std::uint32_t first = 0, last = 0;
    std::uint32_t lines = 0;
    std::vector<std::uint8_t> ops;
    std::size_t event_index = 0;
};
struct sync_mark {
    std::uint32_t pc = 0;
    std::uint8_t stype = 0;
    std::size_t event_index = 0;
    std::size_t runs_before = 0;  // cache runs that lie wholly before it
};
std::vector<cache_run> cache_runs(std::span<const cache_event> events);
std::vector<sync_mark> sync_marks(std::span<const cache_event> events);

struct write_outside {
    std::uint32_t address = 0;  // virtual address of the store
    std::uint32_t size = 0;
    std::uint32_t value = 0;
    std::uint32_t pc = 0;
};

struct fault_info {
    std::string what;  // e.g. "read of unmapped address", "reserved instruction"
    std::uint32_t address = 0;
    bool has_address = false;
    std::uint32_t pc = 0;
};

struct kernel_comparison {
    std::size_t expected_size = 0;
    bool length_checked = false;  // against the header's size, which takes the symbols
    bool matches = false;
    std::size_t offset = 0;          // first difference
    int expected = -1, actual = -1;  // bytes there; -1 where one side has no byte
};

struct instruction_counts {
    std::uint64_t total = 0;
    std::optional<std::uint64_t> to_run_loader;  // before the first instruction of run_loader
    std::optional<std::uint64_t> to_kernel;      // before the kernel's first instruction
    // For each of options::count_marks: the instructions before its first execution.
    std::vector<std::optional<std::uint64_t>> at_marks;
};

// The loader's regions, from the symbols and the stream header; writes elsewhere are reported.
struct loader_layout {
    std::uint32_t startup = 0, run_loader = 0, stream_start = 0, image_end = 0;
    std::uint32_t static_data_start = 0, static_data_end = 0, stack_top = 0, probability_table = 0;
    std::uint8_t properties = 0;
    std::uint32_t unpacked_size = 0;
    std::uint32_t kernel_end =
        0;  // kernel address + unpacked size (+ 0 for a header the loader refuses)
    std::uint32_t table_end = 0;  // probability_table + its size for the stream's lc + lp
};

class result {
public:
    end_kind end = end_kind::fault;
    std::string console;                   // bytes as stored into THR, LF CR pairs included
    std::vector<std::uint32_t> thr_words;  // every stored 32-bit word
    std::uint32_t lsr_reads = 0;
    std::vector<cache_event> cache_events;
    cpu_state entry;                            // as the firmware entered the image
    std::optional<cpu_state> run_loader_entry;  // at the first instruction of run_loader
    std::optional<cpu_state> kernel_entry;      // at the kernel's first instruction
    std::optional<kernel_comparison> kernel_compare;
    std::vector<write_outside> writes_outside;  // the first max_writes_recorded of them
    std::uint64_t writes_outside_total = 0;
    std::optional<std::uint32_t> halt_pc;
    std::optional<fault_info> fault;
    std::optional<instruction_counts> instructions;
    std::optional<loader_layout> layout;  // without it no write is watched
    cpu_state final_state;                // when the run ended
    double seconds = 0;                   // emulation time

    static constexpr std::size_t max_writes_recorded = 4096;

    // RAM after the run. Addresses are KSEG0, KSEG1 or physical; throws std::out_of_range
    // for bytes outside RAM.
    std::span<const std::uint8_t> memory(std::uint32_t address, std::size_t size) const;
    std::uint32_t word(std::uint32_t address) const;  // big-endian

    std::vector<std::uint8_t> ram;  // physical RAM from address 0, as the run left it
};

// Boots the image; throws host::tool_error for bad input.
result run(const options& opts);

// The CLI's exit code for a run: 0 kernel entered (6 after writes outside the loader's regions,
// 5 if the kernel differs from the expected bytes), 1 halted before the kernel, 3 fault, 4 budget
// used up.
int exit_code(const result& r);
inline constexpr int exit_bad_input = 2;

}  // namespace board
