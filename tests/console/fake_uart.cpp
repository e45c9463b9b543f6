#include "tests/console/fake_uart.hpp"

#include "boot/memory_map.hpp"
#include "console/uart_registers.hpp"

namespace fake_uart {
namespace {

std::vector<event> recorded;
std::deque<uint32_t> script;

}  // namespace

void reset() {
    recorded.clear();
    script.clear();
}

void script_line_status(const std::vector<uint32_t>& words) {
    script.assign(words.begin(), words.end());
}

const std::vector<event>& events() { return recorded; }

std::vector<uint32_t> stored_words() {
    std::vector<uint32_t> words;
    for (const event& e : recorded) {
        if (e.kind == access::thr_store) words.push_back(e.word);
    }
    return words;
}

std::string wire() {
    std::string bytes;
    for (uint32_t word : stored_words()) bytes.push_back(static_cast<char>(word & 0xFFu));
    return bytes;
}

size_t line_status_loads() {
    size_t loads = 0;
    for (const event& e : recorded) {
        if (e.kind == access::lsr_load) ++loads;
    }
    return loads;
}

}  // namespace fake_uart

extern "C" uint32_t uart_lsr_load() {
    uint32_t word = memory_map::uart_lsr_thr_empty;
    if (!fake_uart::script.empty()) {
        word = fake_uart::script.front();
        fake_uart::script.pop_front();
    }
    fake_uart::recorded.push_back({fake_uart::access::lsr_load, word});
    return word;
}

extern "C" void uart_thr_store(uint32_t word) {
    fake_uart::recorded.push_back({fake_uart::access::thr_store, word});
}
