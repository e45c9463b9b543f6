// Counts the instructions executed, a translated block at a time, and stops the core when the
// budget is used up. It hooks nothing unless the options ask for a count or set a budget.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "board/cpu.hpp"

namespace board {

class instruction_counter {
public:
    instruction_counter(cpu& core, const options& opts);

    bool active() const { return hook_ != nullptr; }
    // The instructions executed before the one at pc, where the core has stopped.
    std::uint64_t before(std::uint32_t pc) const;
    // Takes back the rest of the block, before the core runs on from pc.
    void resume_at(std::uint32_t pc);
    // After the stop budget, which comes before the block that would exceed it: false if the
    // budget is used up, else the rest of it is counted instruction by instruction.
    bool step_through_rest_of_budget();
    const std::vector<std::optional<std::uint64_t>>& at_marks() const { return at_marks_; }

private:
    void enter_block(std::uint32_t pc, std::uint32_t bytes);

    cpu& core_;
    const std::uint64_t budget_;
    cpu::hook* hook_ = nullptr;
    std::uint64_t counted_ = 0;  // with the whole of the latest block
    std::uint32_t block_start_ = 0, block_bytes_ = 0;
    std::vector<std::optional<std::uint64_t>> at_marks_;
};

}  // namespace board
