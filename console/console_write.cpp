#include "console/console_write.hpp"

namespace {

constexpr int8_t line_feed = 0x0A;
constexpr int8_t carriage_return = 0x0D;

}  // namespace

extern "C" void console_write(uint32_t /*context*/, const char* text, int32_t count) {
    // lp_Print ends every call with a run of one NUL: it must put nothing on the wire.
    if (count == 1 && text[0] == '\0') {
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int8_t character = static_cast<int8_t>(text[i]);
        uart_write_char(character);
        if (character == line_feed) {
            uart_write_char(carriage_return);
        }
    }
}
