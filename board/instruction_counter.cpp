/*
 * Adds each block to the count on entry and corrects the count when the core stops inside one.
 * After a stop, resume_at must come before step_through_rest_of_budget, which compares the
 * corrected count.
 */
#include "board/instruction_counter.hpp"

namespace board {

instruction_counter::instruction_counter(cpu& core, const options& opts)
    : core_(core),
      budget_(opts.budget ? opts.budget : UINT64_MAX),
      at_marks_(opts.count_marks.size()) {
    if (!opts.count_instructions && opts.budget == 0) return;
    hook_ = &core.on_block(
        everywhere, [this](std::uint32_t pc, std::uint32_t bytes) { enter_block(pc, bytes); });
    for (std::size_t i = 0; i < at_marks_.size(); ++i) {
        core.on_instruction(instruction_at(opts.count_marks[i]),
                            [this, i](std::uint32_t pc, std::uint32_t) {
                                // Only the first arrival counts.
                                if (!at_marks_[i]) at_marks_[i] = before(pc);
                            });
    }
}

void instruction_counter::enter_block(std::uint32_t pc, std::uint32_t bytes) {
    block_start_ = pc;
    block_bytes_ = bytes;
    counted_ += bytes / 4;
    if (counted_ > budget_) core_.request_stop(stop_reason::budget, pc);
}

std::uint64_t instruction_counter::before(std::uint32_t pc) const {
    const std::uint32_t offset = pc - block_start_;
    // With 10 counted and a 16-byte block at 0x100, stopping at 0x108 leaves two instructions
    // unexecuted: 10 - 8 / 4 = 8.
    return offset < block_bytes_ ? counted_ - (block_bytes_ - offset) / 4 : counted_;
}

void instruction_counter::resume_at(std::uint32_t pc) {
    counted_ = before(pc);
    // An empty block makes before() return counted_ as it is.
    block_bytes_ = 0;
}

bool instruction_counter::step_through_rest_of_budget() {
    if (counted_ >= budget_) return false;
    // Both hooks together would count twice.
    core_.remove(*hook_);
    hook_ = &core_.on_instruction(everywhere,
                                  [this](std::uint32_t pc, std::uint32_t) { enter_block(pc, 4); });
    return true;
}

}  // namespace board
