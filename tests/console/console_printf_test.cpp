// The host form of console_printf: its arguments reach lp_Print as consecutive words.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "console/console.hpp"
#include "tests/console/recording_console_write.hpp"

namespace {

std::vector<std::string> runs() {
    std::vector<std::string> sent;
    for (const auto& c : recording_console_write::calls()) sent.push_back(c.characters);
    return sent;
}

const std::string closing(1, '\0');

class console_printf_test : public testing::Test {
protected:
    void SetUp() override { recording_console_write::reset(); }
};

TEST_F(console_printf_test, message_without_arguments) {
    console_printf("done!\n");
    EXPECT_EQ(runs(), (std::vector<std::string>{"done!\n", closing}));
}

TEST_F(console_printf_test, starting_kernel_line) {
    const uint32_t k = 0x80060000u;
    console_printf("Starting kernel at %08x...\n\n", k);
    EXPECT_EQ(runs(),
              (std::vector<std::string>{"Starting kernel at ", "80060000", "...\n\n", closing}));
}

TEST_F(console_printf_test, integers_characters_and_strings_in_argument_order) {
    const char* name = "lumaret";
    console_printf("%d|%u|%c|%s|%x", -42, 4294967295u, 'Z', name, static_cast<uint8_t>(0xAB));
    EXPECT_EQ(runs(), (std::vector<std::string>{"", "-42", "|", "4294967295", "|", "Z", "|",
                                                "lumaret", "|", "ab", "", closing}));
}

}  // namespace
