// Boots of the test programs: what the board observes and how each run ends.
#include <gtest/gtest.h>

#include "tests/board/fixtures.hpp"

using namespace board_test;
using board::cache_event;
using board::end_kind;

namespace {

cache_event cache(std::uint8_t op, std::uint32_t address, std::uint32_t pc) {
    return {cache_event::kind::cache, op, address, pc};
}
cache_event sync(std::uint8_t stype, std::uint32_t pc) {
    return {cache_event::kind::sync, stype, 0, pc};
}

}  // namespace

TEST(BoardConsole, SendsTheLowByteOfEachThrStoreAndKeepsTheWords) {
    const auto r = board::run(boot("console"));
    EXPECT_EQ(r.console, std::string("Hi\x8a\n\r"));
    EXPECT_EQ(r.thr_words, (std::vector<std::uint32_t>{0x48, 0x69, 0xFFFFFF8Au, 0x0A, 0x0D}));
    EXPECT_EQ(r.end, end_kind::halted);
    EXPECT_EQ(r.halt_pc, symbol("console", "done"));
    EXPECT_EQ(board::exit_code(r), 1);
}

TEST(BoardConsole, LsrLoadsFollowTheScriptThenReadThrEmpty) {
    auto o = boot("console");
    o.lsr_script = {0x00, 0x1F, 0x40, 0xDF, 0x60};
    const auto r = board::run(o);
    EXPECT_EQ(r.console, std::string("Hi\x8a\n\r"));
    // Five polls for the first character, one for each of the other four.
    EXPECT_EQ(r.lsr_reads, 9u);
    EXPECT_EQ(r.final_state.gpr[16], 9u);
}

TEST(BoardCache, RecordsEachCacheAndSyncInOrderWithOpAndAddress) {
    const auto r = board::run(boot("cache"));
    const std::uint32_t loop = symbol("cache", "_start") + 8;
    std::vector<cache_event> want;
    for (std::uint32_t line = 0x80100000u; line < 0x80100060u; line += 32) {
        want.push_back(cache(0x15, line, loop));
        want.push_back(cache(0x10, line, loop + 4));
    }
    want.push_back(sync(0, loop + 20));
    want.push_back(cache(0x15, 0x81800024u, loop + 28));
    want.push_back(sync(4, loop + 32));
    EXPECT_EQ(r.cache_events, want);

    const auto runs = board::cache_runs(r.cache_events);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].first, 0x80100000u);
    EXPECT_EQ(runs[0].last, 0x80100040u);
    EXPECT_EQ(runs[0].lines, 3u);
    EXPECT_EQ(runs[0].ops, (std::vector<std::uint8_t>{0x15, 0x10}));
    EXPECT_EQ(runs[1].first, 0x81800020u);
    EXPECT_EQ(runs[1].lines, 1u);
    const auto syncs = board::sync_marks(r.cache_events);
    ASSERT_EQ(syncs.size(), 2u);
    EXPECT_EQ(syncs[0].runs_before, 1u);
    EXPECT_EQ(syncs[1].runs_before, 2u);
    EXPECT_EQ(syncs[1].stype, 4u);
}

TEST(BoardCache, RunsSplitWhereLinesAreNotConsecutiveOrOpsDiffer) {
    const std::vector<cache_event> events{cache(0x15, 0x80000000, 0), cache(0x10, 0x80000000, 0),
                                          cache(0x15, 0x80000020, 0), cache(0x10, 0x80000020, 0),
                                          cache(0x15, 0x80000060, 0), cache(0x10, 0x80000060, 0),
                                          cache(0x15, 0x80000080, 0)};
    const auto runs = board::cache_runs(events);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0].lines, 2u);
    EXPECT_EQ(runs[1].first, 0x80000060u);
    EXPECT_EQ(runs[1].lines, 1u);
    EXPECT_EQ(runs[2].ops, (std::vector<std::uint8_t>{0x15}));
}

class BoardLoader : public ::testing::Test {
protected:
    board::options loader(std::uint32_t a2 = 0) {
        auto o = boot("fake_loader");
        o.symbols = program_symbols("fake_loader");
        o.args = {0x80000001u, 0x7FFFFFFEu, a2, 0xFFFFFFFFu};
        return o;
    }
    std::uint32_t sym(const char* name) { return symbol("fake_loader", name); }
};

TEST_F(BoardLoader, CapturesRegistersAtRunLoaderAndAtTheKernelJump) {
    const auto o = loader();
    const auto r = board::run(o);
    ASSERT_EQ(r.end, end_kind::kernel_entered);
    EXPECT_EQ(board::exit_code(r), 0);
    ASSERT_TRUE(r.run_loader_entry);
    EXPECT_EQ(r.run_loader_entry->pc, sym("run_loader"));
    for (int n = 0; n < 4; ++n) EXPECT_EQ(r.run_loader_entry->a(n), o.args[n]) << "a" << n;
    for (int n = 16; n <= 28; ++n)
        EXPECT_EQ(r.run_loader_entry->gpr[n], board::register_fill + n) << "r" << n;
    EXPECT_EQ(r.run_loader_entry->ra(), load_address + 8);  // the return point where it was entered
    EXPECT_EQ(r.run_loader_entry->status, board::default_status);
    ASSERT_TRUE(r.kernel_entry);
    EXPECT_EQ(r.kernel_entry->pc, load_address);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(r.kernel_entry->a(n), o.args[n]) << "a" << n;
    EXPECT_EQ(r.word(load_address), 0x1000FFFFu);
    EXPECT_EQ(r.word(sym("static_data_start")), 0x5A5A5A5Au);
    EXPECT_EQ(r.word(0xA0000000u + (sym("stack_top") - 0x80000000u) - 4),
              0x5A5A5A5Au);  // KSEG1 view
    EXPECT_TRUE(r.writes_outside.empty());
    ASSERT_TRUE(r.layout);
    EXPECT_EQ(r.layout->kernel_end, load_address + 64);
    EXPECT_EQ(r.layout->table_end, sym("probability_table") + 31960);
}

TEST_F(BoardLoader, StartupCopyIsObservedAtTheLoadAddressAndTheKernelLinesAtTheLinkAddress) {
    const auto r = board::run(loader());
    const std::uint32_t link = sym("startup");
    ASSERT_EQ(r.cache_events.size(), 7u);
    EXPECT_EQ(r.cache_events[0], cache(0x15, link, r.cache_events[0].pc));
    EXPECT_GE(r.cache_events[0].pc, load_address);  // executed in the loaded copy
    EXPECT_LT(r.cache_events[0].pc, link);
    EXPECT_EQ(r.cache_events[2].what, cache_event::kind::sync);
    EXPECT_EQ(r.cache_events[3].address, load_address);
    EXPECT_GE(r.cache_events[3].pc, link);  // run_loader runs at the link address
    EXPECT_EQ(r.cache_events[6].address, load_address + 32);
}

TEST_F(BoardLoader, EnteredAtTheLinkAddressThereIsNoCopyAndRaHoldsTheLinkReturnPoint) {
    auto o = loader();
    o.enter = sym("startup");
    o.count_instructions = true;
    const auto r = board::run(o);
    ASSERT_EQ(r.end, end_kind::kernel_entered);
    EXPECT_EQ(r.cache_events.size(), 4u);  // only the kernel's two lines, no sync
    EXPECT_EQ(r.run_loader_entry->ra(), sym("startup") + 8);
    ASSERT_TRUE(r.instructions);
    EXPECT_EQ(r.instructions->to_run_loader, 11u);
    EXPECT_EQ(r.instructions->to_kernel, r.instructions->total);
    EXPECT_GT(*r.instructions->to_kernel, 11u);
}

TEST_F(BoardLoader, EnteredElsewhereTheCopyAtTheLinkAddressIsTheSame) {
    auto o = loader();
    o.enter = 0x80200000u;
    const auto r = board::run(o);
    ASSERT_EQ(r.end, end_kind::kernel_entered);
    const auto image = read_bytes(target_path("tests/board/fake_loader.bin"));
    const auto copy = r.memory(sym("startup"), image.size());
    EXPECT_TRUE(std::equal(image.begin(), image.end(), copy.begin()));
    EXPECT_EQ(r.run_loader_entry->ra(), 0x80200008u);
}

TEST_F(BoardLoader, WritesOutsideTheRegionsAreReportedWithAddressAndPc) {
    const auto r = board::run(loader(15));
    ASSERT_EQ(r.writes_outside.size(), 4u);
    EXPECT_EQ(r.writes_outside[0].address, load_address + 64);
    EXPECT_EQ(r.writes_outside[0].value, 0x11111111u);
    EXPECT_EQ(r.writes_outside[0].pc, sym("write_past_kernel"));
    EXPECT_EQ(r.writes_outside[1].address, sym("probability_table") + 31960);
    EXPECT_EQ(r.writes_outside[1].pc, sym("write_past_table"));
    EXPECT_EQ(r.writes_outside[2].address, 0xA0001000u);
    EXPECT_EQ(r.writes_outside[2].size, 1u);
    EXPECT_EQ(r.writes_outside[2].pc, sym("write_kseg1"));
    EXPECT_EQ(r.writes_outside[3].address, sym("image_end") - 4);
    EXPECT_EQ(r.writes_outside[3].pc, sym("write_own_stream"));
    EXPECT_EQ(r.writes_outside_total, 4u);
    EXPECT_EQ(board::exit_code(r), 6);
}

TEST_F(BoardLoader, TooLittleRamIsAFaultWithOrWithoutSymbols) {
    for (auto o : {loader(), boot("fake_loader")}) {
        o.ram_bytes = 16u << 20;
        for (const bool run_kernel : {false, true}) {
            o.run_kernel = run_kernel;
            const auto r = board::run(o);
            EXPECT_EQ(board::exit_code(r), 3);
            EXPECT_FALSE(r.kernel_entry);
        }
    }
}

TEST_F(BoardLoader, KernelBytesAreComparedAtTheJump) {
    auto o = loader();
    o.expected_kernel = host::file_image{"kernel", fake_kernel()};
    auto r = board::run(o);
    ASSERT_TRUE(r.kernel_compare);
    EXPECT_TRUE(r.kernel_compare->matches);
    EXPECT_EQ(board::exit_code(r), 0);

    o.expected_kernel->bytes[2] = 0xFE;
    r = board::run(o);
    ASSERT_TRUE(r.kernel_compare);
    EXPECT_FALSE(r.kernel_compare->matches);
    EXPECT_EQ(r.kernel_compare->offset, 2u);
    EXPECT_EQ(r.kernel_compare->expected, 0xFE);
    EXPECT_EQ(r.kernel_compare->actual, 0xFF);
    EXPECT_EQ(board::exit_code(r), 5);
}

TEST_F(BoardLoader, AnExpectedKernelOfAnotherLengthDiffers) {
    auto o = loader();
    const auto good = board::run(o);
    for (const std::size_t length : {63, 65}) {
        const auto same = good.memory(load_address, length);
        o.expected_kernel = host::file_image{"kernel", {same.begin(), same.end()}};
        EXPECT_EQ(board::exit_code(board::run(o)), 5) << length;
    }
}

TEST_F(BoardLoader, RunKernelLetsTheKernelRunUntilItHalts) {
    auto o = loader();
    o.run_kernel = true;
    const auto r = board::run(o);
    EXPECT_EQ(r.end, end_kind::kernel_halted);
    EXPECT_EQ(r.halt_pc, load_address);
    EXPECT_EQ(board::exit_code(r), 0);
}

TEST(BoardFirmware, EntersWithStatusConfigArgumentsAndFilledRam) {
    auto o = boot("console");
    o.status = 0x10000000u;
    o.config = 0x80008483u;
    o.args = {1, 2, 3, 4};
    const auto r = board::run(o);
    EXPECT_EQ(r.entry.status, 0x10000000u);
    EXPECT_EQ(r.entry.config & 7u, 3u);
    EXPECT_EQ(r.entry.pc, load_address);
    for (const auto left_set : {r.entry.cause, r.entry.watch_lo, r.entry.watch_hi})
        EXPECT_NE(left_set, 0u);
    for (int n = 0; n < 4; ++n) EXPECT_EQ(r.entry.a(n), std::uint32_t(n + 1));
    EXPECT_EQ(r.word(0x80400000u), board::power_on_fill);
    EXPECT_EQ(r.word(0x00000000u), board::power_on_fill);
}

TEST(BoardFirmware, EnterPlacesTheSegmentElsewhere) {
    auto o = boot("console");
    o.enter = 0x81800000u;
    const auto r = board::run(o);
    EXPECT_EQ(r.console, std::string("Hi\x8a\n\r"));
    EXPECT_EQ(r.halt_pc, 0x81800000u + (symbol("console", "done") - load_address));
    EXPECT_EQ(r.word(load_address), board::power_on_fill);
}

TEST(BoardBudget, StopsAfterExactlyTheBudget) {
    for (const std::uint64_t budget : {1ull, 2ull, 1000ull, 1001ull, 123457ull}) {
        auto o = boot("spin");
        o.budget = budget;
        const auto r = board::run(o);
        EXPECT_EQ(r.end, end_kind::budget) << budget;
        ASSERT_TRUE(r.instructions);
        EXPECT_EQ(r.instructions->total, budget);
        EXPECT_EQ(board::exit_code(r), 4);
    }
}

struct fault_case {
    std::uint32_t selector;
    const char* what;
    const char* pc_symbol;  // nullptr: the pc is the address
    std::optional<std::uint32_t> address;
};
void PrintTo(const fault_case& c, std::ostream* out) {
    *out << (c.pc_symbol ? c.pc_symbol : "fault_fetch");
}

class BoardFault : public ::testing::TestWithParam<fault_case> {};

TEST_P(BoardFault, EndsTheRunNamingAddressAndPc) {
    const auto& c = GetParam();
    auto o = boot("faults");
    o.args[0] = c.selector;
    o.count_instructions = true;
    const auto r = board::run(o);
    ASSERT_EQ(r.end, end_kind::fault);
    EXPECT_EQ(board::exit_code(r), 3);
    EXPECT_EQ(r.console, "");
    ASSERT_TRUE(r.fault);
    EXPECT_NE(r.fault->what.find(c.what), std::string::npos) << r.fault->what;
    EXPECT_EQ(r.fault->has_address, c.address.has_value());
    if (c.address) {
        EXPECT_EQ(r.fault->address, *c.address);
    }
    EXPECT_EQ(r.fault->pc, c.pc_symbol ? symbol("faults", c.pc_symbol) : *c.address);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BoardFault,
    ::testing::Values(
        fault_case{1, "read of unmapped address", "fault_load", 0x84000008u},
        fault_case{2, "write to unmapped address", "fault_store", 0x8400000Cu},
        fault_case{3, "fetch from unmapped address", nullptr, 0x84000000u},
        fault_case{4, "breakpoint", "fault_break", std::nullopt},
        fault_case{5, "UART: 1-byte store", "fault_uart_byte", 0xB8020003u},
        fault_case{6, "UART: 4-byte load", "fault_uart_other", 0xB8020004u},
        fault_case{7, "reserved instruction", "fault_reserved", std::nullopt},
        fault_case{8, "UART: access through cached KSEG0", "fault_cached_store", 0x98020000u},
        fault_case{9, "UART: access through cached KSEG0", "fault_cached_load", 0x98020014u},
        fault_case{10, "address error on store", "fault_delay_slot", std::nullopt}));

TEST(BoardFault, InstructionCountStopsAtTheFaultingInstruction) {
    auto o = boot("faults");
    o.args[0] = 4;
    o.count_instructions = true;
    const auto r = board::run(o);
    ASSERT_TRUE(r.instructions);
    // Two set-up instructions, four tests of the selector (the last one's delay slot
    // included), the instruction before the break.
    EXPECT_EQ(r.instructions->total, 2u + 9u + 1u);
}
