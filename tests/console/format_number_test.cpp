#include "console/format_number.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

namespace {

struct number_case {
    uint32_t value;
    uint32_t base;
    uint32_t negative;
    int32_t width;
    uint32_t left_adjust;
    uint32_t pad;
    uint32_t upper_case;
    std::string field;
};

std::ostream& operator<<(std::ostream& out, const number_case& c) {
    return out << "value " << c.value << " base " << c.base << " negative " << c.negative
               << " width " << c.width << " left " << c.left_adjust << " pad " << c.pad << " upper "
               << c.upper_case << " -> '" << c.field << "'";
}

constexpr char sentinel = static_cast<char>(0xA5);
constexpr size_t buffer_size = 64;

class format_number_table : public testing::TestWithParam<number_case> {};

// Each field is checked byte for byte, its length against the result, and every byte behind
// the field must still hold what it held before the call (no NUL, no scratch use).
TEST_P(format_number_table, places_the_field_and_nothing_else) {
    const number_case& c = GetParam();
    std::array<char, buffer_size> buffer;
    buffer.fill(sentinel);

    const int32_t result = format_number(buffer.data(), c.value, c.base, c.negative, c.width,
                                         c.left_adjust, c.pad, c.upper_case);

    ASSERT_EQ(result, static_cast<int32_t>(c.field.size()));
    EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(result)), c.field);
    for (size_t i = static_cast<size_t>(result); i < buffer.size(); ++i) {
        EXPECT_EQ(buffer[i], sentinel) << "byte " << i << " behind the field changed";
    }
}

INSTANTIATE_TEST_SUITE_P(
    fields, format_number_table,
    testing::Values(
        number_case{0, 10, 0, 0, 0, 0x20, 0, "0"}, number_case{42, 10, 0, 0, 0, 0x20, 0, "42"},
        number_case{42, 10, 0, 5, 0, 0x20, 0, "   42"},
        number_case{42, 10, 0, 5, 0, 0x30, 0, "00042"},
        number_case{42, 10, 0, 5, 0, 0x2A, 0, "***42"},
        number_case{42, 10, 1, 5, 0, 0x2A, 0, "**-42"},
        number_case{42, 10, 0, 5, 1, 0x30, 0, "42   "},
        number_case{42, 10, 1, 0, 0, 0x20, 0, "-42"},
        number_case{42, 10, 1, 5, 0, 0x20, 0, "  -42"},
        number_case{42, 10, 1, 5, 1, 0x30, 0, "-42  "},
        number_case{42, 10, 1, 2, 0, 0x30, 0, "-42"}, number_case{42, 10, 1, 3, 0, 0x30, 0, "-42"},
        number_case{42, 10, 1, 4, 0, 0x30, 0, "-042"},
        number_case{42, 10, 1, 6, 0, 0x30, 0, "-00042"},
        number_case{42, 10, 1, 6, 0, 0x12345630, 0, "-00042"},
        number_case{1000, 10, 1, 8, 0, 0x20, 0, "   -1000"},
        number_case{0, 10, 1, 0, 0, 0x20, 0, "-0"}, number_case{0, 16, 0, 3, 0, 0x30, 0, "000"},
        number_case{10, 16, 0, 0, 0, 0x20, 0, "a"}, number_case{10, 16, 0, 0, 0, 0x20, 1, "A"},
        number_case{0xABCDEF, 16, 0, 8, 0, 0x30, 0, "00abcdef"},
        number_case{0xABCDEF, 16, 0, 8, 0, 0x30, 1, "00ABCDEF"},
        number_case{0xABCDEF, 16, 0, 10, 1, 0x30, 1, "ABCDEF    "},
        number_case{0x80060000, 16, 0, 8, 0, 0x30, 0, "80060000"},
        number_case{8, 8, 0, 0, 0, 0x20, 0, "10"}, number_case{5, 2, 0, 8, 0, 0x30, 0, "00000101"},
        number_case{0xFFFFFFFF, 2, 0, 0, 0, 0x20, 0, std::string(32, '1')},
        number_case{0xFFFFFFFF, 10, 0, 0, 0, 0x20, 0, "4294967295"},
        number_case{0x80000000, 10, 1, 0, 0, 0x20, 0, "-2147483648"},
        number_case{7, 10, 0, -1, 0, 0x30, 0, "7"}, number_case{12, 10, 0, 3, 0, 0x30, 0, "012"},
        // A width with bit 31 set is negative: no fill.
        number_case{7, 10, 1, INT32_MIN, 0, 0x30, 0, "-7"},
        // Only the low 8 bits of pad count, for unsigned fill as well.
        number_case{42, 10, 0, 4, 0, 0xFFFFFF2A, 0, "**42"},
        // Under left adjustment pad plays no part, and the sign stands before the digits.
        number_case{42, 10, 1, 6, 1, 0x2A, 0, "-42   "},
        number_case{42, 10, 0, 4, 1, 0x00, 0, "42  "},
        // A fill character other than "0" never moves the sign.
        number_case{42, 10, 1, 6, 0, 0x31, 0, "111-42"},
        // upper_case changes letters only.
        number_case{4294967295u, 10, 0, 0, 0, 0x20, 1, "4294967295"},
        number_case{0777, 8, 0, 0, 0, 0x20, 1, "777"}, number_case{5, 2, 0, 0, 0, 0x20, 1, "101"},
        number_case{0xFFFFFFFF, 16, 0, 0, 0, 0x20, 1, "FFFFFFFF"},
        // Digits of value 10 and above in a large base.
        number_case{35, 36, 0, 0, 0, 0x20, 0, "z"}, number_case{35, 36, 0, 0, 0, 0x20, 1, "Z"},
        number_case{36, 36, 0, 0, 0, 0x20, 0, "10"},
        // Odd and even lengths of the reversed range.
        number_case{123, 10, 0, 0, 0, 0x20, 0, "123"},
        number_case{1234, 10, 0, 0, 0, 0x20, 0, "1234"},
        // A wide field: as many fill characters as the width asks for.
        number_case{5, 10, 0, 40, 0, 0x20, 0, std::string(39, ' ') + "5"},
        number_case{5, 10, 1, 40, 0, 0x30, 0, "-" + std::string(38, '0') + "5"}));

// The field lands at the buffer's first byte even when the bytes there held something else,
// and the byte directly behind a full-width field survives.
TEST(format_number, writes_exactly_total_characters_of_a_wide_field) {
    std::array<char, 300> buffer;
    buffer.fill(sentinel);
    const int32_t result = format_number(buffer.data(), 5, 10, 0, 256, 0, 0x20, 0);
    ASSERT_EQ(result, 256);
    EXPECT_EQ(std::string(buffer.data(), 256), std::string(255, ' ') + "5");
    EXPECT_EQ(buffer[256], sentinel);
}

}  // namespace
