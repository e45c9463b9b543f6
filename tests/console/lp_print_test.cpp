// lp_Print against a recording console_write: every call, its characters and its count.
#include "console/lp_print.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include "tests/console/recording_console_write.hpp"
#include "tests/support/halt_double.hpp"

namespace {

using recording_console_write::call;

// One argument: a 32-bit word, or a string whose address is passed.
using argument = std::variant<uint32_t, std::string>;

struct print_case {
    const char* name;
    std::string format;
    std::vector<argument> arguments;
    std::vector<std::string> runs;  // the console_write calls; each count is the run's size
    bool fatal = false;             // the call ends in the fatal stop after the runs
};

std::ostream& operator<<(std::ostream& out, const print_case& c) { return out << c.name; }

const std::string closing(1, '\0');
const std::string fatal_message = "fatal error in lp_Print!";
std::string blanks(size_t n) { return std::string(n, ' '); }
std::string letters(size_t n) { return std::string(n, 'a'); }

struct outcome {
    std::vector<call> calls;
    bool halted = false;
};

outcome print(const std::string& format, const std::vector<argument>& arguments) {
    std::vector<argument_word> words;
    for (const argument& a : arguments) {
        if (const auto* word = std::get_if<uint32_t>(&a)) {
            words.push_back(*word);
        } else {
            words.push_back(reinterpret_cast<argument_word>(std::get<std::string>(a).c_str()));
        }
    }
    recording_console_write::reset();
    outcome result;
    try {
        lp_Print(format.c_str(), words.data());
    } catch (const halted&) {
        result.halted = true;
    }
    result.calls = recording_console_write::calls();
    return result;
}

class lp_print_table : public testing::TestWithParam<print_case> {};

TEST_P(lp_print_table, sends_the_expected_runs) {
    const print_case& c = GetParam();
    const outcome result = print(c.format, c.arguments);

    std::vector<std::string> expected = c.runs;
    if (c.fatal) expected.push_back(fatal_message);
    std::vector<std::string> sent;
    for (const call& k : result.calls) {
        EXPECT_EQ(k.context, 0u);
        sent.push_back(k.characters);
    }
    EXPECT_EQ(sent, expected);
    EXPECT_EQ(result.halted, c.fatal);
    // Each count is exactly its run's length (the recorder copies count characters), so a
    // run of count 0 and the closing run of count 1 are told apart from each other.
    for (size_t i = 0; i < result.calls.size() && i < expected.size(); ++i) {
        EXPECT_EQ(result.calls[i].count, static_cast<int32_t>(expected[i].size())) << "call " << i;
    }
}

const std::string stretch_200 = std::string(200, 's');

INSTANTIATE_TEST_SUITE_P(
    formats, lp_print_table,
    testing::Values(
        // The loader's own line, and plain formats.
        print_case{"starting_kernel",
                   "Starting kernel at %08x...\n\n",
                   {0x80060000u},
                   {"Starting kernel at ", "80060000", "...\n\n", closing}},
        print_case{"empty_format", "", {}, {"", closing}},
        print_case{"plain_format_in_one_run", "done!\n", {}, {"done!\n", closing}},
        print_case{"high_bytes_are_plain_text", "\x80\xFF\n", {}, {"\x80\xFF\n", closing}},

        // Directives cut off by the end of the format print nothing and take nothing.
        print_case{"percent_at_end", "ab%", {}, {"ab", "", closing}},
        print_case{"cut_after_minus", "%-", {}, {"", "", closing}},
        print_case{"cut_after_width", "%05", {}, {"", "", closing}},
        print_case{"cut_after_l", "%l", {}, {"", "", closing}},
        print_case{"cut_after_dot", "%5.", {}, {"", "", closing}},
        print_case{"cut_after_precision", "%-05.3", {}, {"", "", closing}},

        // Conversions that build no field: printed once, no argument, width not tested.
        print_case{"percent_percent", "%%%d", {7u}, {"", "%", "", "7", "", closing}},
        print_case{"percent_with_width", "%5%", {}, {"", "%", "", closing}},
        print_case{"percent_with_wide_width", "%300%", {}, {"", "%", "", closing}},
        print_case{"percent_with_huge_width", "%99999999999999999999%", {}, {"", "%", "", closing}},
        print_case{"i_takes_no_argument", "%i %x", {1u}, {"", "i", " ", "1", "", closing}},
        print_case{"i_with_width", "%5i", {}, {"", "i", "", closing}},
        print_case{
            "other_letters", "%B%C%S%p", {}, {"", "B", "", "C", "", "S", "", "p", "", closing}},
        print_case{"bit_7_conversion", "%\xE9%d", {9u}, {"", "\xE9", "", "9", "", closing}},

        // Four calls for one field.
        print_case{"minus_42", "%d", {static_cast<uint32_t>(-42)}, {"", "-42", "", closing}},
        print_case{"fields_between_text",
                   "%s=%d\n",
                   {std::string("x"), 5u},
                   {"", "x", "=", "5", "\n", closing}},

        // The 256-character limit on stretches.
        print_case{"stretch_of_256", std::string(256, 't'), {}, {std::string(256, 't'), closing}},
        print_case{"stretch_of_257", std::string(257, 't'), {}, {}, true},
        print_case{
            "stretch_of_257_after_a_field", "%d" + std::string(257, 't'), {5u}, {"", "5"}, true},
        print_case{"stretches_of_200_around_a_field",
                   stretch_200 + "%d" + stretch_200,
                   {5u},
                   {stretch_200, "5", stretch_200, closing}},

        // The limit on fields: tested before anything of the field is sent.
        print_case{"number_width_256", "%256d", {5u}, {"", blanks(255) + "5", "", closing}},
        print_case{"number_width_257", "%257d", {5u}, {""}, true},
        print_case{"left_number_width_257", "%-257d", {5u}, {""}, true},
        print_case{"zero_number_width_257", "%0257x", {5u}, {""}, true},
        print_case{"huge_number_width", "%4294967301d", {5u}, {""}, true},
        print_case{"character_width_256", "%256c", {0x41u}, {"", blanks(255) + "A", "", closing}},
        print_case{"character_width_257", "%257c", {0x41u}, {""}, true},
        print_case{"string_width_256",
                   "%-256s",
                   {std::string("ab")},
                   {"", "ab" + blanks(254), "", closing}},
        print_case{"string_width_257", "%257s", {std::string("x")}, {""}, true},
        print_case{"text_before_a_wide_field", "ab%257d", {5u}, {"ab"}, true},
        print_case{"string_of_256", "%s", {letters(256)}, {"", letters(256), "", closing}},
        print_case{"string_of_257", "%s", {letters(257)}, {""}, true},
        print_case{"string_of_257_with_small_width", "%5s", {letters(257)}, {""}, true},
        print_case{"string_of_256_with_width_257", "%257s", {letters(256)}, {""}, true},

        // Sign and padding.
        print_case{
            "width_5_minus_42", "%5d", {static_cast<uint32_t>(-42)}, {"", "  -42", "", closing}},
        print_case{
            "left_5_minus_42", "%-5d", {static_cast<uint32_t>(-42)}, {"", "-42  ", "", closing}},
        print_case{
            "zero_5_minus_42", "%05d", {static_cast<uint32_t>(-42)}, {"", "-0042", "", closing}},
        print_case{"zero_5_42", "%05d", {42u}, {"", "00042", "", closing}},
        print_case{"left_zero_5_42", "%-05d", {42u}, {"", "42   ", "", closing}},
        print_case{"left_zero_5_minus_42",
                   "%-05d",
                   {static_cast<uint32_t>(-42)},
                   {"", "-42  ", "", closing}},
        print_case{"left_5_hex", "%-5x", {0xABu}, {"", "ab   ", "", closing}},

        // Each conversion's base, sign and case.
        print_case{"d_of_min", "%d", {0x80000000u}, {"", "-2147483648", "", closing}},
        print_case{"D_of_min", "%D", {0x80000000u}, {"", "-2147483648", "", closing}},
        print_case{"d_of_max", "%d", {0x7FFFFFFFu}, {"", "2147483647", "", closing}},
        print_case{"d_of_all_ones", "%d", {0xFFFFFFFFu}, {"", "-1", "", closing}},
        print_case{"u_of_all_ones", "%u", {0xFFFFFFFFu}, {"", "4294967295", "", closing}},
        print_case{"U_of_all_ones", "%U", {0xFFFFFFFFu}, {"", "4294967295", "", closing}},
        print_case{"x_of_0", "%x", {0u}, {"", "0", "", closing}},
        print_case{"x_of_ab", "%x", {0xABu}, {"", "ab", "", closing}},
        print_case{"X_of_ab", "%X", {0xABu}, {"", "AB", "", closing}},
        print_case{"zero_5_X_of_ab", "%05X", {0xABu}, {"", "000AB", "", closing}},
        print_case{"x_of_min_is_unsigned", "%x", {0x80000000u}, {"", "80000000", "", closing}},
        print_case{"b_of_5", "%b", {5u}, {"", "101", "", closing}},
        print_case{"b_of_all_ones", "%b", {0xFFFFFFFFu}, {"", std::string(32, '1'), "", closing}},
        print_case{"o_of_8", "%o", {8u}, {"", "10", "", closing}},
        print_case{"O_of_8", "%O", {8u}, {"", "10", "", closing}},
        print_case{"o_of_all_ones", "%o", {0xFFFFFFFFu}, {"", "37777777777", "", closing}},

        // The order of the directive's elements.
        print_case{"zero_then_minus", "%0-5d%d", {7u}, {"", "-", "5d", "7", "", closing}},
        print_case{"l_after_width", "%08lx%x", {0xABu}, {"", "l", "x", "ab", "", closing}},
        print_case{"l_first", "%lx", {0xABu}, {"", "ab", "", closing}},
        print_case{"two_ls", "%lld%d", {3u}, {"", "l", "d", "3", "", closing}},
        print_case{"l_then_minus", "%l-5d", {33u}, {"", "33   ", "", closing}},
        print_case{"two_minuses", "%--5d%d", {6u}, {"", "-", "5d", "6", "", closing}},
        print_case{"zero_flag_then_zero_digits", "%00005d", {33u}, {"", "00033", "", closing}},
        print_case{"zero_flag_then_width_0", "%00d", {33u}, {"", "33", "", closing}},

        // The precision is skipped.
        print_case{"precision_on_number", "%5.3d", {12u}, {"", "   12", "", closing}},
        print_case{
            "precision_on_string", "%.2s", {std::string("abcdef")}, {"", "abcdef", "", closing}},
        print_case{"precision_and_width_on_string",
                   "%10.5s",
                   {std::string("abc")},
                   {"", blanks(7) + "abc", "", closing}},
        print_case{"empty_precision", "%.d", {33u}, {"", "33", "", closing}},
        print_case{
            "second_dot_is_the_conversion", "%..d%d", {4u}, {"", ".", "d", "4", "", closing}},

        // Strings: blank fill, never cut, never read as a format.
        print_case{
            "zero_8_string", "%08s", {std::string("xy")}, {"", blanks(6) + "xy", "", closing}},
        print_case{
            "left_8_string", "%-8s", {std::string("xy")}, {"", "xy" + blanks(6), "", closing}},
        print_case{"string_longer_than_width",
                   "%5s",
                   {std::string("abcdef")},
                   {"", "abcdef", "", closing}},
        print_case{"empty_string", "%s", {std::string()}, {"", "", "", closing}},
        print_case{"empty_string_width_5", "%5s", {std::string()}, {"", blanks(5), "", closing}},
        print_case{"empty_string_left_5", "%-5s", {std::string()}, {"", blanks(5), "", closing}},
        print_case{"string_with_percent_and_lf",
                   "%s",
                   {std::string("50% off %d\n")},
                   {"", "50% off %d\n", "", closing}},

        // Characters: blank fill, low 8 bits, a NUL is an ordinary character of the field.
        print_case{"zero_3_character", "%03c", {0x44u}, {"", "  D", "", closing}},
        print_case{"left_3_character", "%-3c", {0x44u}, {"", "D  ", "", closing}},
        print_case{"character_low_8_bits", "%c", {0x144u}, {"", "D", "", closing}},
        print_case{"character_zero_flag_no_width", "%0c", {0x44u}, {"", "D", "", closing}},
        print_case{"character_0", "%c", {0u}, {"", std::string(1, '\0'), "", closing}},
        print_case{"width_3_character_0", "%3c", {0u}, {"", std::string("  \0", 3), "", closing}},
        print_case{"character_high_byte", "%c", {0xFFFFFFE9u}, {"", "\xE9", "", closing}}),
    [](const testing::TestParamInfo<print_case>& info) { return std::string(info.param.name); });

// Stretches and conversion characters printed as themselves are sent from their place in the
// format; fields from the engine's own buffer, the same one each time; the closing run is the
// one NUL of a run of count 1.
TEST(lp_Print, sends_stretches_from_the_format_and_fields_from_its_buffer) {
    const std::string format = "ab%dcd%%e%s";
    const std::string text = "xyz";
    const argument_word words[] = {12, reinterpret_cast<argument_word>(text.c_str())};
    recording_console_write::reset();
    lp_Print(format.c_str(), words);
    const auto& calls = recording_console_write::calls();
    const char* f = format.c_str();
    ASSERT_EQ(calls.size(), 8u);
    EXPECT_EQ(calls[0].text, f + 0);    // "ab"
    const char* field = calls[1].text;  // "12"
    const std::less<const char*> before;
    EXPECT_TRUE(before(field, f) || before(f + format.size(), field));
    EXPECT_NE(field, text.c_str());
    EXPECT_EQ(calls[2].text, f + 4);   // "cd"
    EXPECT_EQ(calls[3].text, f + 7);   // the second '%'
    EXPECT_EQ(calls[4].text, f + 8);   // "e"
    EXPECT_EQ(calls[5].text, field);   // "xyz", copied into the same buffer
    EXPECT_EQ(calls[6].text, f + 11);  // the empty stretch at the terminator
    EXPECT_EQ(calls[7].count, 1);
    EXPECT_EQ(calls[7].characters, closing);
}

// Each field overwrites the one before; nothing of a longer earlier field shows in a later one.
TEST(lp_Print, each_field_starts_afresh) {
    const outcome result = print("%b%d%-3c", {0xFFFFFFFFu, 7u, 0x41u});
    ASSERT_EQ(result.calls.size(), 8u);
    EXPECT_EQ(result.calls[1].characters, std::string(32, '1'));
    EXPECT_EQ(result.calls[3].characters, "7");
    EXPECT_EQ(result.calls[5].characters, "A  ");
}

}  // namespace
