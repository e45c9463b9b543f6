// The lowest console routines: one character to the UART, and a counted run of characters with
// LF expanded to LF CR.
#pragma once

#include <stdint.h>

extern "C" {
// Waits until the transmit holding register is empty, stores `character` (sign-extended to a
// 32-bit word) into it, and waits until it is empty again.
void uart_write_char(int8_t character);

// Sends text[0] .. text[count - 1], each LF followed by CR. A run of exactly one NUL is dropped
// without touching the UART; a count of 0 or less sends and reads nothing. `context` is ignored.
void console_write(uint32_t context, const char* text, int32_t count);
}
