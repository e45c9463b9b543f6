#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "console/console_write.hpp"
#include "tests/console/fake_uart.hpp"

namespace {

using fake_uart::access;
using fake_uart::event;

constexpr uint32_t ready = 0x20;

event load(uint32_t word) { return {access::lsr_load, word}; }
event store(uint32_t word) { return {access::thr_store, word}; }

// What a character costs on an idle UART: one poll before the store, one after.
std::vector<event> idle_character(uint32_t word) { return {load(ready), store(word), load(ready)}; }

class uart_test : public testing::Test {
protected:
    void SetUp() override { fake_uart::reset(); }
};

// --- uart_write_char --------------------------------------------------------------------------

// Words without bit 0x20 keep a poll going; any word with it ends the poll. Both the poll before
// and the poll after the store are checked, with fresh loads on every pass.
class uart_poll_test : public uart_test,
                       public testing::WithParamInterface<std::tuple<uint32_t, uint32_t>> {};

TEST_P(uart_poll_test, polls_until_the_transmitter_is_empty_before_and_after_the_store) {
    const auto [busy, empty] = GetParam();
    fake_uart::script_line_status({busy, busy, empty, busy, empty});
    uart_write_char('A');
    const std::vector<event> expected = {load(busy),  load(busy), load(empty),
                                         store(0x41), load(busy), load(empty)};
    EXPECT_EQ(fake_uart::events(), expected);
}

INSTANTIATE_TEST_SUITE_P(line_status_words, uart_poll_test,
                         testing::Combine(testing::Values(0x00u, 0x1Fu, 0x40u, 0xDFu),
                                          testing::Values(0x20u, 0x60u, 0xFFu)));

TEST_F(uart_test, one_poll_each_side_when_the_transmitter_is_already_empty) {
    uart_write_char('A');
    EXPECT_EQ(fake_uart::events(), idle_character(0x41));
}

TEST_F(uart_test, stores_the_character_sign_extended_to_a_word) {
    const std::vector<std::pair<int8_t, uint32_t>> cases = {
        {0x41, 0x00000041},
        {0x00, 0x00000000},
        {0x0A, 0x0000000A},
        {0x7F, 0x0000007F},
        {static_cast<int8_t>(0x80), 0xFFFFFF80},
        {static_cast<int8_t>(0x8A), 0xFFFFFF8A},
        {static_cast<int8_t>(0xFF), 0xFFFFFFFF}};
    for (const auto& [character, word] : cases) {
        fake_uart::reset();
        uart_write_char(character);
        EXPECT_EQ(fake_uart::stored_words(), std::vector<uint32_t>{word})
            << "character " << static_cast<int>(character);
    }
}

// --- console_write ----------------------------------------------------------------------------

struct write_case {
    const char* name;
    std::string text;
    int32_t count;
    std::vector<uint32_t> stored;  // THR words, each with one idle poll before and after
};
void PrintTo(const write_case& c, std::ostream* out) { *out << c.name; }

class console_write_table : public uart_test, public testing::WithParamInterface<write_case> {};

TEST_P(console_write_table, sends_the_run_with_lf_followed_by_cr) {
    const write_case& c = GetParam();
    console_write(0, c.text.data(), c.count);
    std::vector<event> expected;
    for (uint32_t word : c.stored) {
        const std::vector<event> character = idle_character(word);
        expected.insert(expected.end(), character.begin(), character.end());
    }
    EXPECT_EQ(fake_uart::events(), expected);
}

INSTANTIATE_TEST_SUITE_P(
    runs, console_write_table,
    testing::Values(
        // A run of one NUL touches nothing, not even the line status.
        write_case{"one_nul", std::string(1, '\0'), 1, {}},
        write_case{"one_nul_of_a_longer_text", std::string("\0ab", 3), 1, {}},
        write_case{"one_character", "a", 1, {0x61}},
        write_case{"two_nuls", std::string(2, '\0'), 2, {0x00, 0x00}},
        write_case{"nul_inside", std::string("a\0b", 3), 3, {0x61, 0x00, 0x62}},
        write_case{"nul_first_of_two", std::string("\0a", 2), 2, {0x00, 0x61}},
        write_case{"lf", "\n", 1, {0x0A, 0x0D}},
        write_case{"lf_lf", "\n\n", 2, {0x0A, 0x0D, 0x0A, 0x0D}},
        write_case{"cr_lf", "\r\n", 2, {0x0D, 0x0A, 0x0D}}, write_case{"cr", "\r", 1, {0x0D}},
        write_case{"done", "done!\n", 6, {'d', 'o', 'n', 'e', '!', 0x0A, 0x0D}},
        write_case{"count_shorter_than_text", "abc", 2, {0x61, 0x62}},
        write_case{"byte_ff", "\xFF", 1, {0xFFFFFFFF}},
        write_case{"byte_8a", "\x8A", 1, {0xFFFFFF8A}},
        write_case{
            "high_bytes_draw_no_cr", "\x8A\xFF\x8D", 3, {0xFFFFFF8A, 0xFFFFFFFF, 0xFFFFFF8D}},
        write_case{
            "lf_between_high_bytes", "\x8A\n\xFF", 3, {0xFFFFFF8A, 0x0A, 0x0D, 0xFFFFFFFF}}));

// A page that faults on any access: a count of 0 or less must not read a byte of `text`.
class unreadable_page {
public:
    unreadable_page()
        : size_(static_cast<size_t>(sysconf(_SC_PAGESIZE))),
          page_(mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)) {}
    ~unreadable_page() {
        if (page_ != MAP_FAILED) munmap(page_, size_);
    }
    unreadable_page(const unreadable_page&) = delete;
    unreadable_page& operator=(const unreadable_page&) = delete;
    bool valid() const { return page_ != MAP_FAILED; }
    const char* text() const { return static_cast<const char*>(page_); }

private:
    size_t size_;
    void* page_;
};

TEST_F(uart_test, count_of_zero_or_less_sends_and_reads_nothing) {
    unreadable_page page;
    ASSERT_TRUE(page.valid());
    for (int32_t count : {0, -1, -2, INT32_MIN, static_cast<int32_t>(0x80000001u),
                          static_cast<int32_t>(0xFFFFFF01u)}) {
        console_write(0, page.text(), count);
        EXPECT_TRUE(fake_uart::events().empty()) << "count " << count;
    }
}

TEST_F(uart_test, context_is_ignored) {
    const std::string text("x\n\0y", 4);
    console_write(0, text.data(), 4);
    const std::vector<event> with_zero = fake_uart::events();
    ASSERT_FALSE(with_zero.empty());
    for (uint32_t context : {1u, 0x12345678u, 0xFFFFFFFFu}) {
        fake_uart::reset();
        console_write(context, text.data(), 4);
        EXPECT_EQ(fake_uart::events(), with_zero) << "context " << context;
    }
}

// A busy transmitter between characters: every character waits on its own polls.
TEST_F(uart_test, console_write_waits_for_each_character) {
    fake_uart::script_line_status({0x00, 0x20, 0x40, 0x60, 0x00, 0x20, 0xDF, 0xFF});
    console_write(0, "ab", 2);
    const std::vector<event> expected = {load(0x00), load(0x20), store(0x61), load(0x40),
                                         load(0x60), load(0x00), load(0x20),  store(0x62),
                                         load(0xDF), load(0xFF)};
    EXPECT_EQ(fake_uart::events(), expected);
}

}  // namespace
