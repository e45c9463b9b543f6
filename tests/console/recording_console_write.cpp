#include "tests/console/recording_console_write.hpp"

#include "console/console_write.hpp"

namespace recording_console_write {
namespace {

std::vector<call> recorded;

}  // namespace

void reset() { recorded.clear(); }
const std::vector<call>& calls() { return recorded; }

}  // namespace recording_console_write

extern "C" void console_write(uint32_t context, const char* text, int32_t count) {
    std::string characters;
    if (count > 0) characters.assign(text, static_cast<size_t>(count));
    recording_console_write::recorded.push_back({context, text, count, characters});
}
