#include "console/lp_print.hpp"

#include "boot/halt.hpp"
#include "console/console_write.hpp"
#include "console/format_number.hpp"

namespace {

constexpr uint32_t context = 0;
constexpr char fatal_message[] = "fatal error in lp_Print!";
constexpr int32_t fatal_message_length = sizeof(fatal_message) - 1;
static_assert(fatal_message_length == 24);

constexpr char blank = ' ';
constexpr uint32_t zero_fill = '0';

[[noreturn]] void fatal_stop() {
    console_write(context, fatal_message, fatal_message_length);
    halt_forever();
}

bool is_digit(char character) { return character >= '0' && character <= '9'; }

// How a numeric conversion calls format_number.
struct number_conversion {
    uint32_t base;
    uint32_t is_signed;
    uint32_t upper_case;
};

// Returns whether `conversion` is one of the number conversions, and how it prints.
bool number_conversion_of(char conversion, number_conversion& number) {
    switch (conversion) {
        case 'd':
        case 'D':
            number = {10, 1, 0};
            return true;
        case 'u':
        case 'U':
            number = {10, 0, 0};
            return true;
        case 'o':
        case 'O':
            number = {8, 0, 0};
            return true;
        case 'x':
            number = {16, 0, 0};
            return true;
        case 'X':
            number = {16, 0, 1};
            return true;
        case 'b':
            number = {2, 0, 0};
            return true;
        default:
            return false;
    }
}

void fill(char* field, int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
        field[i] = blank;
    }
}

// Length of a NUL-terminated string, counted no further than one past the limit: anything
// longer stops the system all the same.
int32_t bounded_length(const char* string) {
    int32_t length = 0;
    while (length <= print_field_limit && string[length] != '\0') {
        ++length;
    }
    return length;
}

}  // namespace

extern "C" void lp_Print(const char* format, const argument_word* arguments) {
    // Holds one field at a time; each field overwrites the one before. Left uninitialised on
    // purpose: every byte that is sent has been written first.
    char field[print_field_limit];

    const char* stretch = format;
    for (;;) {
        const char* scan = stretch;
        while (*scan != '%' && *scan != '\0') {
            ++scan;
        }
        if (scan - stretch > print_field_limit) {
            fatal_stop();
        }
        console_write(context, stretch, static_cast<int32_t>(scan - stretch));
        if (*scan == '\0') {
            // The format's own terminator serves as the closing run of one NUL.
            console_write(context, scan, 1);
            return;
        }

        // The directive: [l] [-] [0] [width] [.digits] conversion, each element at most once.
        const char* cursor = scan + 1;
        if (*cursor == 'l') {
            ++cursor;
        }
        uint32_t left_adjust = 0;
        if (*cursor == '-') {
            left_adjust = 1;
            ++cursor;
        }
        uint32_t pad = blank;
        if (*cursor == '0') {
            pad = zero_fill;
            ++cursor;
        }
        // Past the limit the width no longer matters beyond being too large: stop accumulating
        // there, so that no run of digits can overflow it.
        int32_t width = 0;
        while (is_digit(*cursor)) {
            if (width <= print_field_limit) {
                width = width * 10 + (*cursor - '0');
            }
            ++cursor;
        }
        if (*cursor == '.') {
            ++cursor;
            while (is_digit(*cursor)) {
                ++cursor;
            }
        }
        const char conversion = *cursor;

        number_conversion number;
        if (number_conversion_of(conversion, number)) {
            if (width > print_field_limit) {
                fatal_stop();
            }
            uint32_t value = static_cast<uint32_t>(*arguments++);
            uint32_t negative = 0;
            if (number.is_signed != 0 && (value >> 31) != 0) {
                negative = 1;
                value = 0u - value;
            }
            const int32_t length = format_number(field, value, number.base, negative, width,
                                                 left_adjust, pad, number.upper_case);
            console_write(context, field, length);
        } else if (conversion == 'c') {
            const char character = static_cast<char>(*arguments++ & 0xFFu);
            const int32_t length = width == 0 ? 1 : width;
            if (length > print_field_limit) {
                fatal_stop();
            }
            if (left_adjust != 0) {
                field[0] = character;
                fill(field, 1, length);
            } else {
                fill(field, 0, length - 1);
                field[length - 1] = character;
            }
            console_write(context, field, length);
        } else if (conversion == 's') {
            const char* string = reinterpret_cast<const char*>(*arguments++);
            const int32_t string_length = bounded_length(string);
            const int32_t length = string_length < width ? width : string_length;
            if (length > print_field_limit) {
                fatal_stop();
            }
            const int32_t start = left_adjust != 0 ? 0 : length - string_length;
            fill(field, 0, start);
            for (int32_t i = 0; i < string_length; ++i) {
                field[start + i] = string[i];
            }
            fill(field, start + string_length, length);
            console_write(context, field, length);
        } else if (conversion == '\0') {
            // Cut off by the end of the format: the next stretch is empty and ends the call.
            stretch = cursor;
            continue;
        } else {
            // Any other character is printed once, from its place in the format.
            console_write(context, cursor, 1);
        }
        stretch = cursor + 1;
    }
}
