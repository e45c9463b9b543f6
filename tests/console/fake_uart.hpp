// A fake UART behind the register seam: records every line status load and every transmit
// holding register store as 32-bit words, in order, and answers line status loads from a script.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace fake_uart {

enum class access { lsr_load, thr_store };

struct event {
    access kind;
    uint32_t word;  // the value loaded or stored
    bool operator==(const event&) const = default;
};

// Clears the record and the script.
void reset();
// Line status words the next loads return, in order; once they are used up every load
// returns 0x20 (transmitter empty).
void script_line_status(const std::vector<uint32_t>& words);

const std::vector<event>& events();
// The words stored into the transmit holding register, in order.
std::vector<uint32_t> stored_words();
// The stored words' low bytes: what went out on the wire.
std::string wire();
// Number of line status loads made.
size_t line_status_loads();

}  // namespace fake_uart
