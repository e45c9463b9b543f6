// One boot of the board, phase by phase: the firmware, the loader's start-up, its main routine,
// and on request the kernel.
#pragma once

#include "board/code_watch.hpp"
#include "board/cpu.hpp"
#include "board/firmware.hpp"
#include "board/instruction_counter.hpp"
#include "board/write_watch.hpp"

namespace board {

class machine {
public:
    machine(const options& opts, const boot_plan& plan);

    result run();  // once

    cpu& core() { return core_; }
    const instruction_counter& counter() const { return counter_; }

private:
    void enter_image();
    // These two return whether the boot has reached its next phase.
    bool run_startup();
    bool run_main_routine();
    void run_kernel();
    result finish();

    bool run_to(stop_reason goal, address_range where);
    void run_to_next_stop();

    const options& opts_;
    const boot_plan& plan_;
    result observed_;
    cpu core_;
    instruction_counter counter_;
    code_watch code_;
    write_watch writes_;
    instruction_counts counts_;
    stop stopped_{};  // where the core stands
};

}  // namespace board
