// The endless halt loop: the end of every failure. On the target a branch to itself; on the
// host a test double that makes the stop observable.
#pragma once

extern "C" [[noreturn]] void halt_forever();
