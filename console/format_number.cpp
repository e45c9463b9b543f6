#include "console/format_number.hpp"

namespace {

constexpr char blank = ' ';
constexpr char minus = '-';
constexpr uint32_t zero_fill = '0';
constexpr uint32_t fill_mask = 0xFFu;

char digit_character(uint32_t digit, uint32_t upper_case) {
    if (digit < 10u) {
        return static_cast<char>(0x30u + digit);
    }
    return static_cast<char>((upper_case != 0 ? 0x37u : 0x57u) + digit);
}

void fill(char* buffer, int32_t from, int32_t to, char character) {
    for (int32_t i = from; i < to; ++i) {
        buffer[i] = character;
    }
}

// Turns buffer[0] .. buffer[last] around in place.
void reverse(char* buffer, int32_t last) {
    for (int32_t i = 0; i < last - i; ++i) {
        const char swapped = buffer[i];
        buffer[i] = buffer[last - i];
        buffer[last - i] = swapped;
    }
}

}  // namespace

// The field is built backwards (least significant digit first, then sign and fill) and turned
// around once at the end, so no second buffer is needed.
extern "C" int32_t format_number(char* buffer, uint32_t value, uint32_t base, uint32_t negative,
                                 int32_t width, uint32_t left_adjust, uint32_t pad,
                                 uint32_t upper_case) {
    int32_t position = 0;
    for (;;) {
        // One divu gives both the quotient and the remainder.
        const uint32_t quotient = value / base;
        const uint32_t digit = value - quotient * base;
        buffer[position] = digit_character(digit, upper_case);
        if (value < base) {
            break;
        }
        value = quotient;
        ++position;
    }
    int32_t length = position + 1;
    if (negative != 0) {
        buffer[length] = minus;
        ++length;
    }
    const int32_t total = length < width ? width : length;
    const char fill_character = static_cast<char>(pad & fill_mask);

    if (left_adjust != 0) {
        fill(buffer, length, total, blank);
        reverse(buffer, length - 1);
    } else if (negative != 0 && (pad & fill_mask) == zero_fill) {
        // The zeros start on the "-" and the "-" moves to the far end, which becomes the front.
        fill(buffer, length - 1, total - 1, fill_character);
        buffer[total - 1] = minus;
        reverse(buffer, total - 1);
    } else {
        fill(buffer, length, total, fill_character);
        reverse(buffer, total - 1);
    }
    return total;
}
