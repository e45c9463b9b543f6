// Stands in for console_write at link time: records every call lp_Print makes, with the
// characters of the run as they were at the time of the call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace recording_console_write {

struct call {
    uint32_t context;
    const char* text;
    int32_t count;
    std::string characters;  // text[0] .. text[count - 1] at the time of the call
};

void reset();
const std::vector<call>& calls();

}  // namespace recording_console_write
