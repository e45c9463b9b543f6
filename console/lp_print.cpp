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

void stop_if_too_long(int32_t length) {
    if (length <= print_field_limit) return;
    console_write(context, fatal_message, fatal_message_length);
    halt_forever();
}

bool is_digit(char character) { return character >= '0' && character <= '9'; }

// What stands between a '%' and the next stretch of plain text.
struct directive {
    bool left_adjust = false;
    uint32_t pad = blank;
    int32_t width = 0;
    const char* conversion = nullptr;  // its last character, in the format
};

// Reads [l] [-] [0] [width] [.digits] conversion, each element at most once.
directive read_directive(const char* cursor) {
    directive d;
    if (*cursor == 'l') ++cursor;
    if (*cursor == '-') {
        d.left_adjust = true;
        ++cursor;
    }
    if (*cursor == '0') {
        d.pad = zero_fill;
        ++cursor;
    }
    // Past the limit the width no longer matters beyond being too large: stop accumulating
    // there, so that no run of digits can overflow it.
    for (; is_digit(*cursor); ++cursor) {
        if (d.width <= print_field_limit) d.width = d.width * 10 + (*cursor - '0');
    }
    if (*cursor == '.') {
        ++cursor;
        while (is_digit(*cursor)) ++cursor;
    }
    d.conversion = cursor;
    return d;
}

// The base that a number conversion prints in; 0 for any other conversion.
uint32_t base_of(char conversion) {
    switch (conversion) {
        case 'd':
        case 'D':
        case 'u':
        case 'U': return 10;
        case 'o':
        case 'O': return 8;
        case 'x':
        case 'X': return 16;
        case 'b': return 2;
        default: return 0;
    }
}

// Length of a NUL-terminated string, counted no further than one past the limit: anything
// longer stops the system all the same.
int32_t bounded_length(const char* string) {
    int32_t length = 0;
    while (length <= print_field_limit && string[length] != '\0') ++length;
    return length;
}

// The two field builders return the field's length.
int32_t build_number_field(char* field, const directive& d, uint32_t base, uint32_t value) {
    stop_if_too_long(d.width);
    const char conversion = *d.conversion;
    const bool negative = (conversion == 'd' || conversion == 'D') && (value >> 31) != 0;
    return format_number(field, negative ? 0u - value : value, base, negative, d.width,
                         d.left_adjust, d.pad, conversion == 'X');
}

int32_t build_text_field(char* field, const directive& d, const char* text, int32_t text_length) {
    const int32_t length = text_length < d.width ? d.width : text_length;
    stop_if_too_long(length);
    const int32_t start = d.left_adjust ? 0 : length - text_length;
    for (int32_t i = 0; i < length; ++i) field[i] = blank;
    for (int32_t i = 0; i < text_length; ++i) field[start + i] = text[i];
    return length;
}

// Sends the directive's field, taking the next argument if its conversion has one.
void print_field(const directive& d, const argument_word*& arguments) {
    // Left uninitialised on purpose: every byte that is sent has been written first.
    char field[print_field_limit];
    const char conversion = *d.conversion;
    if (const uint32_t base = base_of(conversion); base != 0) {
        const uint32_t value = static_cast<uint32_t>(*arguments++);
        console_write(context, field, build_number_field(field, d, base, value));
    } else if (conversion == 'c' || conversion == 's') {
        const argument_word argument = *arguments++;
        const char character = static_cast<char>(argument);
        const char* text = conversion == 'c' ? &character : reinterpret_cast<const char*>(argument);
        const int32_t text_length = conversion == 'c' ? 1 : bounded_length(text);
        console_write(context, field, build_text_field(field, d, text, text_length));
    } else {
        // Any other character is printed once, from its place in the format.
        console_write(context, d.conversion, 1);
    }
}

// Sends the plain text up to the next '%' or the format's end, and returns that place.
const char* print_stretch(const char* stretch) {
    int32_t length = 0;
    while (stretch[length] != '%' && stretch[length] != '\0') ++length;
    stop_if_too_long(length);
    console_write(context, stretch, length);
    return stretch + length;
}

}  // namespace

extern "C" void lp_Print(const char* format, const argument_word* arguments) {
    for (;;) {
        format = print_stretch(format);
        if (*format == '\0') break;
        const directive d = read_directive(format + 1);
        format = d.conversion;
        // A directive cut off by the format's end prints nothing: an empty stretch follows.
        if (*format == '\0') continue;
        print_field(d, arguments);
        ++format;
    }
    // The format's own terminator serves as the closing run of one NUL.
    console_write(context, format, 1);
}
