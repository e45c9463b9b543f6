// The range decoder under lzma_decode: 32-bit range and code, 11-bit probabilities in 32-bit
// cells adapted by a shift of 5, one input byte whenever the range falls below 2^24, taken
// only after the test that the coded data is not used up.
//
// Every operation returns false for the data error (the coded data ran out) and true
// otherwise; results come back through reference parameters. After a false return the
// caller calls no further operation. All of them expand inline, so that inside the decoding
// loop the record's four fields live in registers.
//
// A bit can be decoded in two styles with the same result: branching on the comparison, or
// selecting both outcomes' values without a branch. The walks through trees and literals,
// whose bits steer no branch of the decoding loop, take the style of walk_style: branching
// on the MIPS target, where it takes the fewest instructions; selecting on hosts with
// conditional moves, where a mispredicted branch costs more than the extra instructions.
#pragma once

#include <stdint.h>

#define LUMARET_RC_INLINE inline __attribute__((always_inline))

namespace range_coding {

inline constexpr uint32_t init_bytes = 5;
inline constexpr uint32_t initial_range = 0xFFFFFFFFu;
inline constexpr uint32_t top_bits = 24;
inline constexpr uint32_t top = 1u << top_bits;   // normalisation threshold, 0x01000000
inline constexpr uint32_t probability_bits = 11;
inline constexpr uint32_t probability_scale = 1u << probability_bits;   // 2048
inline constexpr uint32_t adaptation_shift = 5;
inline constexpr uint32_t initial_probability = probability_scale / 2;  // 1024

static_assert(probability_scale == 0x800);

enum class bit_style : uint32_t { branching, selecting };

#if defined(__mips__)
inline constexpr bit_style walk_style = bit_style::branching;
#else
inline constexpr bit_style walk_style = bit_style::selecting;
#endif

}  // namespace range_coding

using range_coding::bit_style;

struct range_decoder {
    uint32_t range;
    uint32_t code;
    const uint8_t* input_position;
    const uint8_t* input_end;
};

// A position at or past input_end means the coded data is used up.
LUMARET_RC_INLINE bool rc_used_up(const range_decoder& rc) {
    return rc.input_position >= rc.input_end;
}

// Takes the five start bytes; the first one is shifted out of code unseen.
[[nodiscard]] LUMARET_RC_INLINE bool rc_init(range_decoder& rc, const uint8_t* start,
                                             const uint8_t* end) {
    rc.input_position = start;
    rc.input_end = end;
    rc.code = 0;
    for (uint32_t i = 0; i < range_coding::init_bytes; ++i) {
        if (rc_used_up(rc)) {
            return false;
        }
        rc.code = (rc.code << 8) | *rc.input_position;
        ++rc.input_position;
    }
    rc.range = range_coding::initial_range;
    return true;
}

// At most one byte: every bit leaves range at 2^23 or more.
[[nodiscard]] LUMARET_RC_INLINE bool rc_normalize(range_decoder& rc) {
    // range < 2^24, tested as "no bit at 24 or above": on MIPS a shift and a branch on zero,
    // where the comparison would need the constant built in a register first.
    if ((rc.range >> range_coding::top_bits) == 0) [[unlikely]] {
        if (rc_used_up(rc)) [[unlikely]] {
            return false;
        }
        rc.range <<= 8;
        rc.code = (rc.code << 8) | *rc.input_position;
        ++rc.input_position;
    }
    return true;
}

// One bit under the probability in cell (that the bit is 0); the cell adapts in place.
template <bit_style style = bit_style::branching>
[[nodiscard]] LUMARET_RC_INLINE bool rc_bit(range_decoder& rc, uint32_t& cell, uint32_t& bit) {
    using namespace range_coding;
    if (!rc_normalize(rc)) {
        return false;
    }
    const uint32_t p = cell;
    const uint32_t bound = (rc.range >> probability_bits) * p;
    if constexpr (style == bit_style::branching) {
        if (rc.code < bound) {
            rc.range = bound;
            cell = p + ((probability_scale - p) >> adaptation_shift);
            bit = 0;
        } else {
            rc.range -= bound;
            rc.code -= bound;
            cell = p - (p >> adaptation_shift);
            bit = 1;
        }
    } else {
        // mask is all ones for a 1. The cell's two rules in one: p - ((p - t) >> 5) with an
        // arithmetic shift, t = 2017 for a 0 (it rounds (2048 - p) >> 5 alike) and 0 for a 1.
        const uint32_t mask = 0u - static_cast<uint32_t>(rc.code >= bound);
        rc.range = bound + ((rc.range - bound - bound) & mask);
        rc.code -= bound & mask;
        const int32_t delta = static_cast<int32_t>(p - ((probability_scale - 31) & ~mask));
        cell = p - static_cast<uint32_t>(delta >> adaptation_shift);
        bit = mask & 1;
    }
    return true;
}

// rc_bit, with the bit shifted into m at once (m = 2m + bit): the step of every tree walk.
// Writing the shift into each outcome saves forming the bit as a value first.
template <bit_style style = bit_style::branching>
[[nodiscard]] LUMARET_RC_INLINE bool rc_bit_into(range_decoder& rc, uint32_t& cell,
                                                 uint32_t& m) {
    using namespace range_coding;
    if constexpr (style == bit_style::branching) {
        if (!rc_normalize(rc)) {
            return false;
        }
        const uint32_t p = cell;
        const uint32_t bound = (rc.range >> probability_bits) * p;
        if (rc.code < bound) {
            rc.range = bound;
            cell = p + ((probability_scale - p) >> adaptation_shift);
            m <<= 1;
        } else {
            rc.range -= bound;
            rc.code -= bound;
            cell = p - (p >> adaptation_shift);
            m = (m << 1) + 1;
        }
        return true;
    } else {
        uint32_t bit;
        if (!rc_bit<style>(rc, cell, bit)) {
            return false;
        }
        m = (m << 1) | bit;
        return true;
    }
}

// count bits (1 or more) at probability one half, the first decoded bit the most significant.
template <bit_style style = range_coding::walk_style>
[[nodiscard]] LUMARET_RC_INLINE bool rc_direct_bits(range_decoder& rc, uint32_t count,
                                                    uint32_t& value) {
    uint32_t v = 0;
    do {
        if (!rc_normalize(rc)) {
            return false;
        }
        rc.range >>= 1;
        if constexpr (style == bit_style::branching) {
            v <<= 1;
            if (rc.code >= rc.range) {
                rc.code -= rc.range;
                v |= 1;
            }
        } else {
            const uint32_t mask = 0u - static_cast<uint32_t>(rc.code >= rc.range);
            rc.code -= rc.range & mask;
            v = (v << 1) | (mask & 1);
        }
    } while (--count != 0);
    value = v;
    return true;
}

// A count-bit number through the tree at cells (cells[1] to cells[2^count - 1]; the base cell
// itself is never touched), the first decoded bit the most significant.
template <bit_style style = range_coding::walk_style>
[[nodiscard]] LUMARET_RC_INLINE bool rc_bit_tree(range_decoder& rc, uint32_t* cells,
                                                 uint32_t count, uint32_t& value) {
    uint32_t m = 1;
    for (uint32_t i = 0; i < count; ++i) {
        if (!rc_bit_into<style>(rc, cells[m], m)) {
            return false;
        }
    }
    value = m - (1u << count);
    return true;
}

// The same walk as rc_bit_tree; the first decoded bit is the least significant.
template <bit_style style = range_coding::walk_style>
[[nodiscard]] LUMARET_RC_INLINE bool rc_reverse_bit_tree(range_decoder& rc, uint32_t* cells,
                                                         uint32_t count, uint32_t& value) {
    uint32_t m = 1;
    uint32_t result = 0;
    for (uint32_t i = 0; i < count; ++i) {
        if (!rc_bit_into<style>(rc, cells[m], m)) {
            return false;
        }
        result |= (m & 1) << i;
    }
    value = result;
    return true;
}

// The final test: the byte that one more normalisation would need must be present.
[[nodiscard]] LUMARET_RC_INLINE bool rc_finish(const range_decoder& rc) {
    return !(rc.range < range_coding::top && rc_used_up(rc));
}
