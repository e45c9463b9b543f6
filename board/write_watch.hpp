// Notes the loader's stores into RAM that is not its to write.
#pragma once

#include <vector>

#include "board/cpu.hpp"

namespace board {

class write_watch {
public:
    write_watch(cpu& core, result& observed) : core_(core), observed_(observed) {}

    // From now on the loader may write the kernel's region, and its own memory from
    // `own_memory_begin` to the end of probability_table.
    void allow_only(const loader_layout& layout, std::uint32_t own_memory_begin);
    void allow_everything();

private:
    void watch(std::uint32_t begin, std::uint32_t end);

    cpu& core_;
    result& observed_;
    std::vector<cpu::hook*> hooks_;
};

}  // namespace board
