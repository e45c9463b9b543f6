// lp_Print down to the fake UART through the real console_write: the bytes on the wire.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/lp_print.hpp"
#include "tests/console/fake_uart.hpp"
#include "tests/support/halt_double.hpp"

namespace {

class wire_test : public testing::Test {
protected:
    void SetUp() override { fake_uart::reset(); }

    // Every stored word is a sign-extended byte, with a poll on each side of it.
    static void expect_idle_protocol() {
        const auto& events = fake_uart::events();
        ASSERT_EQ(events.size() % 3, 0u);
        for (size_t i = 0; i < events.size(); i += 3) {
            EXPECT_EQ(events[i].kind, fake_uart::access::lsr_load);
            EXPECT_EQ(events[i + 1].kind, fake_uart::access::thr_store);
            EXPECT_EQ(events[i + 2].kind, fake_uart::access::lsr_load);
            const uint32_t word = events[i + 1].word;
            EXPECT_EQ(word, static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(word))));
        }
    }
};

TEST_F(wire_test, starting_kernel_line_ends_in_lf_cr_lf_cr) {
    const argument_word words[] = {0x80060000u};
    lp_Print("Starting kernel at %08x...\n\n", words);
    EXPECT_EQ(fake_uart::wire(), "Starting kernel at 80060000...\n\r\n\r");
    expect_idle_protocol();
}

TEST_F(wire_test, nothing_touches_the_uart_for_output_of_nothing) {
    const std::string empty;
    const argument_word character_zero[] = {0};
    const argument_word empty_string[] = {reinterpret_cast<argument_word>(empty.c_str())};
    const struct {
        const char* format;
        const argument_word* arguments;
    } cases[] = {{"", nullptr},
                 {"%", nullptr},
                 {"%5.", nullptr},
                 {"%c", character_zero},
                 {"%s", empty_string}};
    for (const auto& c : cases) {
        fake_uart::reset();
        lp_Print(c.format, c.arguments);
        EXPECT_TRUE(fake_uart::events().empty()) << "format '" << c.format << "'";
    }
}

TEST_F(wire_test, nul_inside_a_wider_character_field_is_sent) {
    const argument_word words[] = {0};
    lp_Print("%3c", words);
    EXPECT_EQ(fake_uart::stored_words(), (std::vector<uint32_t>{0x20, 0x20, 0x00}));
}

TEST_F(wire_test, string_argument_is_sent_unchanged_with_its_lf_expanded) {
    const std::string text = "50% of %d\n\xE9";
    const argument_word words[] = {reinterpret_cast<argument_word>(text.c_str())};
    lp_Print("[%s]", words);
    EXPECT_EQ(fake_uart::wire(), "[50% of %d\n\r\xE9]");
    expect_idle_protocol();
}

TEST_F(wire_test, fatal_stop_leaves_what_was_sent_before_and_adds_no_line_end) {
    const std::string format = "%d" + std::string(257, 'x');
    const argument_word words[] = {5};
    EXPECT_THROW(lp_Print(format.c_str(), words), halted);
    EXPECT_EQ(fake_uart::wire(), "5fatal error in lp_Print!");
}

}  // namespace
