// Host double of the halt loop: halt_forever throws, so a test sees the stop and what was
// sent before it.
#pragma once

struct halted {};
