// The loader's failure ends, end to end: refused header, refused size, data errors.
#include <gtest/gtest.h>

#include "tests/boot/boot_support.hpp"
#include "tests/lzma/stream_writer.hpp"

namespace boot_test {
namespace {

constexpr uint32_t size_field_offset = 5;

void set_size(std::vector<uint8_t>& stream, uint64_t size) {
    for (int i = 0; i < 8; ++i)
        stream[size_field_offset + i] = static_cast<uint8_t>(size >> (8 * i));
}

// After a failure only the start-up's copy has been maintained.
void expect_no_cache_work_after_the_copy(const board::result& r) {
    EXPECT_TRUE(runs_after_last_sync(r).empty());
    EXPECT_EQ(board::sync_marks(r.cache_events).size(), 1u);
}

void expect_halted_with(const board::result& r, const std::string& console) {
    EXPECT_EQ(r.end, board::end_kind::halted) << board::to_string(r.end);
    EXPECT_EQ(r.console, console);
    EXPECT_TRUE(r.halt_pc.has_value());
    EXPECT_TRUE(r.writes_outside.empty());
    EXPECT_FALSE(r.kernel_entry.has_value());
    expect_no_cache_work_after_the_copy(r);
}

const boot_image& reference() {
    static const boot_image image = image_from_kernel(test_kernel(6'000, 21));
    return image;
}

TEST(Refusal, PropertiesOf225OrMoreStopBeforeDecoding) {
    for (const uint8_t properties : {uint8_t{225}, uint8_t{255}}) {
        std::vector<uint8_t> stream = reference().stream();
        stream[0] = properties;
        const boot_image image = image_from_stream(stream);
        const board::result r = boot(image);
        expect_halted_with(r, properties_refused_console());
        // decoder_setup is left all zero; the header's size was still read.
        const uint32_t setup = image.symbol("decoder_setup");
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(r.word(setup + 4 * i), 0u) << "field " << i;
        EXPECT_EQ(r.word(image.symbol("unpacked_size")), reference().kernel.size());
    }
}

// A size of 0, or one that would run the kernel into the loader, is refused after the header.
TEST(Refusal, KernelSizesOutsideOneToTheLimitAreRefused) {
    for (const uint64_t size : {uint64_t{0}, uint64_t{24'772'609}, ~uint64_t{0}}) {
        std::vector<uint8_t> stream = reference().stream();
        set_size(stream, size);
        const board::result r = boot(image_from_stream(stream));
        expect_halted_with(r, size_refused_console());
    }
}

TEST(DataError, CodedDataCutShort) {
    const std::vector<uint8_t> stream = reference().stream();
    for (const size_t length : {stream.size() / 2, stream.size() - 1})
        expect_halted_with(boot(image_from_stream(std::span(stream).first(length))),
                           data_error_console());
}

// A stream too short for its 13-byte header is refused like bad properties, without a read
// behind the image; one too short for the range decoder's five start bytes is the data error.
TEST(ShortStream, RefusedBeforeTheHeaderOrTheDataError) {
    const std::vector<uint8_t> stream = reference().stream();
    struct short_case {
        size_t length;
        std::string console;
    };
    for (const short_case& c :
         {short_case{0, properties_refused_console()}, short_case{5, properties_refused_console()},
          short_case{12, properties_refused_console()}, short_case{13, data_error_console()},
          short_case{17, data_error_console()}}) {
        const size_t length = c.length;
        const std::vector<uint8_t> cut(stream.begin(), stream.begin() + static_cast<long>(length));
        SCOPED_TRACE("stream of " + std::to_string(length) + " bytes");
        expect_halted_with(boot(image_from_stream(cut)), c.console);
    }
}

// A new match at the first position reaches before the first byte.
TEST(DataError, CorruptionTheDecoderCatches) {
    using namespace stream_writer;
    const std::vector<packet> packets{match{.distance = 0, .length = 4}};
    const written_stream s =
        write_stream({.lc = 1, .lp = 2, .pb = 2, .unpacked_size = 100}, packets);
    expect_halted_with(boot(image_from_stream(s.bytes)), data_error_console());
}

}  // namespace
}  // namespace boot_test
