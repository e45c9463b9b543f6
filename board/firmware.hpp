// The boot firmware's part: it checks the image, places it in RAM and sets the registers.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "board/cpu.hpp"
#include "host/elf_file.hpp"

namespace board {

// The options' image, checked: its segments at their KSEG0 addresses, and the loader's layout.
struct boot_plan {
    std::vector<host::elf_segment> segments;
    std::uint32_t entry = 0;
    std::optional<loader_layout> layout;
};
boot_plan plan_boot(const options& opts);  // throws host::tool_error

// RAM from physical 0 as the firmware leaves it.
std::vector<std::uint8_t> loaded_ram(const options& opts, const boot_plan& plan);

void set_entry_registers(cpu& core, const options& opts);

}  // namespace board
