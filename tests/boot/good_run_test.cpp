// A good boot, end to end: console, cache maintenance, kernel bytes and the hand-off state.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "host/byte_order.hpp"
#include "tests/boot/boot_support.hpp"

namespace boot_test {
namespace {

constexpr uint32_t link_address = 0x81800000u;
constexpr uint32_t kernel_address = 0x80060000u;
const std::vector<uint8_t> line_ops{0x15, 0x10};  // data line, then instruction line

// The run stopped right before the first execution of the instruction at pc.
board::result stopped_at(board::options o, uint32_t pc) {
    o.count_marks = {pc};
    o.budget = board::run(o).instructions.value().at_marks[0].value();
    return board::run(o);
}

std::vector<uint32_t> code_of(const boot_image& image, const std::string& function) {
    const auto symbol =
        std::ranges::find(image.loader_elf.symbols, function, &image_test::symbol::name_text);
    std::vector<uint32_t> words;
    for (uint32_t at = image.symbol(function); at < symbol->value + symbol->size; at += 4)
        words.push_back(host::load_be32(image.boot.bytes, image.file_offset(at)));
    return words;
}

bool copy_is_the_segment(const board::result& r, const boot_image& image) {
    return std::ranges::equal(r.memory(link_address, image.image_size()),
                              std::span(image.boot.bytes).subspan(0x1000, image.image_size()));
}

// The eight static words and the word above them.
std::vector<uint32_t> static_words(const board::result& r, const boot_image& image) {
    std::vector<uint32_t> words;
    for (uint32_t i = 0; i < 9; ++i)
        words.push_back(r.word(image.symbol("static_data_start") + 4 * i));
    return words;
}

void expect_static_data_cleared(const board::options& o, const boot_image& image) {
    const board::result r = stopped_at(o, image.symbol("run_loader"));
    ASSERT_EQ(r.final_state.pc, image.symbol("run_loader"));
    const auto words = static_words(r, image);
    for (size_t i = 0; i < 8; ++i) EXPECT_EQ(words[i], 0u) << "static word " << i;
    EXPECT_EQ(words[8], board::power_on_fill) << "the word above the static data is untouched";
}

uint32_t last_line(uint32_t size) { return (kernel_address + size - 1u) & ~31u; }
uint32_t round_up_32(uint32_t a) { return (a + 31u) & ~31u; }

class GoodRun : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        image_ = std::make_unique<boot_image>(image_from_kernel(test_kernel(40'000, 7)));
        result_ = std::make_unique<board::result>(boot(*image_));
    }
    static void TearDownTestSuite() {
        result_.reset();
        image_.reset();
    }
    static std::unique_ptr<boot_image> image_;
    static std::unique_ptr<board::result> result_;
};
std::unique_ptr<boot_image> GoodRun::image_;
std::unique_ptr<board::result> GoodRun::result_;

TEST_F(GoodRun, ConsoleShowsEveryMessageWithCrAfterEachLf) {
    const board::result& r = *result_;
    ASSERT_EQ(r.end, board::end_kind::kernel_entered) << board::to_string(r.end);
    EXPECT_EQ(r.console, good_console());
    EXPECT_TRUE(r.writes_outside.empty());
}

TEST_F(GoodRun, KernelBytesEqualTheKernelFileAtTheJump) {
    ASSERT_TRUE(result_->kernel_compare);
    EXPECT_TRUE(result_->kernel_compare->matches)
        << "first difference at offset " << result_->kernel_compare->offset;
    ASSERT_TRUE(result_->kernel_entry);
    EXPECT_EQ(result_->kernel_entry->pc, kernel_address);
}

TEST_F(GoodRun, CopyIsMaintainedThenSyncedThenTheKernelWithoutBarrier) {
    const board::result& r = *result_;
    const auto runs = board::cache_runs(r.cache_events);
    const auto syncs = board::sync_marks(r.cache_events);
    ASSERT_EQ(runs.size(), 2u);
    ASSERT_EQ(syncs.size(), 1u);

    const uint32_t static_data_start = image_->symbol("static_data_start");
    EXPECT_EQ(runs[0].first, link_address);
    EXPECT_EQ(runs[0].last, static_data_start - 32u);
    EXPECT_EQ(runs[0].lines, (static_data_start - link_address) / 32u);
    EXPECT_EQ(runs[0].ops, line_ops);

    EXPECT_EQ(syncs[0].stype, 0u);
    EXPECT_EQ(syncs[0].runs_before, 1u);
    EXPECT_EQ(syncs[0].event_index, runs[0].event_index + 2u * runs[0].lines);

    const auto size = static_cast<uint32_t>(image_->kernel.size());
    EXPECT_EQ(runs[1].first, kernel_address);
    EXPECT_EQ(runs[1].last, last_line(size));
    EXPECT_EQ(runs[1].lines, (last_line(size) - kernel_address) / 32u + 1u);
    EXPECT_EQ(runs[1].ops, line_ops);
    EXPECT_EQ(runs[1].event_index + 2u * runs[1].lines, r.cache_events.size())
        << "nothing may follow the kernel's lines";
}

TEST_F(GoodRun, KernelStartsWithInterruptsOffInKernelModeAndKseg0WriteBack) {
    ASSERT_TRUE(result_->kernel_entry);
    const board::cpu_state& k = *result_->kernel_entry;
    EXPECT_EQ(k.status & 0x1Fu, 0u) << "IE, EXL, ERL and KSU clear";
    EXPECT_NE(k.status & 0x10000000u, 0u) << "CU0 set";
    EXPECT_EQ(k.config & 7u, 3u);
}

TEST_F(GoodRun, RunLoaderStartsWithTheFirmwareRegistersAndTheStackSet) {
    const board::result& r = *result_;
    ASSERT_TRUE(r.run_loader_entry);
    const board::cpu_state& at = *r.run_loader_entry;
    // All but at, t0-t3, sp and ra.
    for (int reg :
         {2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 30})
        EXPECT_EQ(at.gpr[reg], r.entry.gpr[reg]) << "register " << reg;
    EXPECT_EQ(at.sp(), image_->symbol("stack_top") - 16u);
    EXPECT_EQ(at.pc, image_->symbol("run_loader"));
    expect_static_data_cleared(boot_options(*image_), *image_);
    EXPECT_EQ(at.cause, 0u);
    EXPECT_EQ(at.watch_lo, 0u);
    EXPECT_EQ(at.watch_hi, 0u);
}

TEST_F(GoodRun, TheCopyAndTheKernelAreCompleteBeforeTheirFirstCacheOperation) {
    const auto runs = board::cache_runs(result_->cache_events);
    const auto before = [&](const board::cache_run& run) {
        return stopped_at(boot_options(*image_), result_->cache_events[run.event_index].pc);
    };
    EXPECT_TRUE(copy_is_the_segment(before(runs.at(0)), *image_));
    EXPECT_TRUE(std::ranges::equal(before(runs.at(1)).memory(kernel_address, image_->kernel.size()),
                                   image_->kernel));
}

// The emulated core shows neither the timer nor a missing hazard barrier, so the words are read.
TEST_F(GoodRun, TheStartupWritesEachControlRegisterWithItsBarriers) {
    constexpr uint32_t ehb = 0x000000C0, zero = 0, t0 = 8;
    const auto mfc0 = [](uint32_t rt, uint32_t rd) { return 0x40000000u | rt << 16 | rd << 11; };
    const auto mtc0 = [](uint32_t rt, uint32_t rd) { return 0x40800000u | rt << 16 | rd << 11; };
    enum : uint32_t {
        count = 9,
        compare = 11,
        status = 12,
        cause = 13,
        config = 16,
        watch_lo = 18,
        watch_hi = 19
    };
    std::vector<uint32_t> words = code_of(*image_, "startup");
    std::erase_if(words, [](uint32_t w) { return w >> 26 != 0x10 && w != ehb; });
    EXPECT_EQ(words, (std::vector{mtc0(zero, watch_lo), mtc0(zero, watch_hi), mtc0(zero, cause),
                                  mfc0(t0, status), mtc0(t0, status), ehb, mfc0(t0, config),
                                  mtc0(t0, config), mtc0(zero, count), mtc0(zero, compare), ehb}));
}

TEST_F(GoodRun, TheHandOffDoesNotLink) {
    const std::vector<uint32_t> words = code_of(*image_, "run_loader");
    const auto count = [&](uint32_t function) {
        return std::ranges::count_if(words,
                                     [&](uint32_t w) { return (w & 0xFC00003Fu) == function; });
    };
    EXPECT_EQ(count(0x08), 1) << "jr";
    EXPECT_EQ(count(0x09), 0) << "jalr";
}

TEST_F(GoodRun, EachCharacterWaitsForABusyUart) {
    board::options o = boot_options(*image_);
    o.lsr_script = {0x00, 0xDF, 0x20, 0x40, 0x00, 0x01, 0x60};  // five reads find THR full
    const board::result r = board::run(o);
    EXPECT_EQ(r.console, good_console());
    EXPECT_EQ(r.lsr_reads, 2 * good_console().size() + 5);  // a wait before and after each
}

TEST(BootArguments, ReachTheKernelUnchanged) {
    static const boot_image image = image_from_kernel(test_kernel(3'000, 11));
    const std::array<std::array<uint32_t, 4>, 4> patterns{{
        {0, 0, 0, 0},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
        {0xAAAAAAAAu, 0x55555555u, 0xAAAAAAAAu, 0x55555555u},
        {0x00000001u, 0x80000000u, 0x0000FFFFu, 0xFFFF0000u},
    }};
    for (const auto& args : patterns) {
        board::options o = boot_options(image);
        o.args = args;
        const board::result r = board::run(o);
        ASSERT_EQ(r.end, board::end_kind::kernel_entered);
        ASSERT_TRUE(r.kernel_entry);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(r.kernel_entry->a(i), args[i]) << "a" << i;
    }
}

// Entered at its link address the image needs no copy: no cache operation and no sync before
// the kernel's lines, and ra holds the return point's link address.
TEST(EntryAddress, AtTheLinkAddressNothingIsCopied) {
    const boot_image image = image_from_kernel(test_kernel(5'000, 3));
    board::options o = boot_options(image);
    o.enter = link_address;
    const board::result r = board::run(o);
    ASSERT_EQ(r.end, board::end_kind::kernel_entered);
    EXPECT_EQ(r.console, good_console());
    EXPECT_TRUE(r.kernel_compare && r.kernel_compare->matches);
    EXPECT_TRUE(board::sync_marks(r.cache_events).empty());
    const auto runs = board::cache_runs(r.cache_events);
    ASSERT_EQ(runs.size(), 1u);
    EXPECT_EQ(runs[0].first, kernel_address);
    ASSERT_TRUE(r.run_loader_entry);
    EXPECT_EQ(r.run_loader_entry->ra(), image.symbol("return_point"));
    expect_static_data_cleared(o, image);
}

TEST(EntryAddress, ElsewhereInKseg0GivesTheSameCopy) {
    const boot_image image = image_from_kernel(test_kernel(5'000, 3));
    const board::result at_load = boot(image);
    board::options o = boot_options(image);
    o.enter = 0x80400000u;
    const board::result elsewhere = board::run(o);
    ASSERT_EQ(elsewhere.end, board::end_kind::kernel_entered);
    EXPECT_EQ(elsewhere.console, good_console());
    EXPECT_TRUE(elsewhere.kernel_compare && elsewhere.kernel_compare->matches);
    // The same lines with the same operations; only the start-up's own address differs.
    ASSERT_EQ(elsewhere.cache_events.size(), at_load.cache_events.size());
    for (size_t i = 0; i < at_load.cache_events.size(); ++i) {
        EXPECT_EQ(elsewhere.cache_events[i].what, at_load.cache_events[i].what) << i;
        EXPECT_EQ(elsewhere.cache_events[i].op, at_load.cache_events[i].op) << i;
        EXPECT_EQ(elsewhere.cache_events[i].address, at_load.cache_events[i].address) << i;
    }
    const uint32_t size = image.image_size();
    const auto a = at_load.memory(link_address, size);
    const auto b = elsewhere.memory(link_address, size);
    EXPECT_TRUE(std::equal(a.begin(), a.end(), b.begin()));
}

// The same stream with 0 to 31 unused bytes behind it makes images whose ends fall anywhere
// in a line; the copy and its cache lines end at the static data start, the image end rounded
// up to 32.
TEST(ImageSize, CopyEndsAtTheStaticDataStartForEveryKindOfSize) {
    const boot_image reference = image_from_kernel(test_kernel(4'000, 5));
    const std::vector<uint8_t> stream = reference.stream();
    const uint32_t stream_bytes_before = reference.symbol("stream_start") - link_address;
    for (const uint32_t residue : {0u, 1u, 11u}) {
        uint32_t padding = 0;
        while ((stream_bytes_before + stream.size() + padding) % 32u != residue) ++padding;
        std::vector<uint8_t> padded = stream;
        padded.insert(padded.end(), padding, 0xA5);
        const boot_image image = image_from_stream(padded);
        ASSERT_EQ(image.image_size() % 32u, residue);
        board::options o = boot_options(image);
        o.expected_kernel = host::file_image{"kernel", reference.kernel};
        const board::result r = board::run(o);
        ASSERT_EQ(r.end, board::end_kind::kernel_entered) << "residue " << residue;
        EXPECT_TRUE(r.kernel_compare && r.kernel_compare->matches);
        EXPECT_TRUE(copy_is_the_segment(r, image)) << "residue " << residue;
        const uint32_t static_data_start = image.symbol("static_data_start");
        EXPECT_EQ(static_data_start, round_up_32(image.symbol("image_end")));
        const auto runs = board::cache_runs(r.cache_events);
        ASSERT_FALSE(runs.empty());
        EXPECT_EQ(runs[0].first, link_address);
        EXPECT_EQ(runs[0].last + 32u, static_data_start);
    }
}

// Status keeps every bit but IE, EXL, ERL and KSU, which end clear, and CU0, which ends set;
// in Config only K0 changes, to 3.
TEST(ProcessorState, StatusAndConfigEndAsSetUp) {
    const boot_image image = image_from_kernel(test_kernel(2'000, 9));
    struct entry_state {
        uint32_t status;
        uint32_t config_k0;
    };
    for (const entry_state s :
         {entry_state{0xFFFFFFFFu, 0u}, entry_state{0x00400004u, 2u}, entry_state{0u, 7u}}) {
        board::options o = boot_options(image);
        o.status = s.status;
        const board::result probe = board::run([&] {
            board::options p = o;
            p.budget = 1;
            return p;
        }());
        o.config = (probe.entry.config & ~7u) | s.config_k0;
        const board::result r = board::run(o);
        ASSERT_EQ(r.end, board::end_kind::kernel_entered);
        ASSERT_TRUE(r.run_loader_entry && r.kernel_entry);
        const uint32_t expected_status = (r.entry.status | 0x1000001Fu) ^ 0x1Fu;
        EXPECT_EQ(r.run_loader_entry->status, expected_status) << std::hex << s.status;
        EXPECT_EQ(r.kernel_entry->status, expected_status);
        EXPECT_EQ(r.kernel_entry->config, (r.entry.config & ~7u) | 3u);
    }
}

}  // namespace
}  // namespace boot_test
