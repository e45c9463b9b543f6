// The range decoder under lzma_decode: 32-bit range and code, 11-bit probabilities in 32-bit
// cells adapted by a shift of 5, one input byte whenever the range falls below 2^24, taken
// only after the test that the coded data is not used up.
//
// Every operation returns false for the data error (the coded data ran out) and true
// otherwise; results come back through reference parameters. After a false return the
// caller calls no further operation.
#pragma once

#include <stdint.h>

// A step of the decoder: expanded in place, so that lzma_decode calls nothing and its working
// values stay in registers.
#define LZMA_STEP [[nodiscard, gnu::always_inline]] inline

namespace range_coding {

inline constexpr uint32_t init_bytes = 5;
inline constexpr uint32_t initial_range = 0xFFFFFFFFu;
inline constexpr uint32_t top_bits = 24;  // a range below 2^24 takes one more byte
inline constexpr uint32_t probability_bits = 11;
inline constexpr uint32_t probability_scale = 1u << probability_bits;
inline constexpr uint32_t initial_probability = probability_scale / 2;
inline constexpr uint32_t adaptation_shift = 5;
inline constexpr uint32_t probability_max = probability_scale - (1u << adaptation_shift) + 1;

static_assert(probability_scale == 2048 && probability_max == 2017);

// The probability p after a bit: p + ((2048 - p) >> 5) for a 0, p - (p >> 5) for a 1. With an
// arithmetic shift both are one rule, whose constant fits into an instruction.
LZMA_STEP uint32_t adapted(uint32_t p, bool bit) {
    const uint32_t goal = bit ? 0 : probability_max;
    return p - static_cast<uint32_t>(static_cast<int32_t>(p - goal) >> adaptation_shift);
}

}  // namespace range_coding

struct range_decoder {
    uint32_t range;
    uint32_t code;
    const uint8_t* input_position;
    const uint8_t* input_end;
};

// A position at or past input_end means the coded data is used up.
LZMA_STEP bool rc_used_up(const range_decoder& rc) { return rc.input_position >= rc.input_end; }

// range < 2^24 as a shift: MIPS branches on it without building the constant in a register.
LZMA_STEP bool rc_needs_byte(const range_decoder& rc) {
    return (rc.range >> range_coding::top_bits) == 0;
}

LZMA_STEP bool rc_take_byte(range_decoder& rc) {
    if (rc_used_up(rc)) [[unlikely]]
        return false;
    rc.code = (rc.code << 8) | *rc.input_position++;
    return true;
}

// Takes the five start bytes; the first one is shifted out of code unseen.
LZMA_STEP bool rc_init(range_decoder& rc, const uint8_t* start, const uint8_t* end) {
    rc = {range_coding::initial_range, 0, start, end};
    for (uint32_t i = 0; i < range_coding::init_bytes; ++i) {
        if (!rc_take_byte(rc)) return false;
    }
    return true;
}

// One byte is always enough: no bit leaves range below 2^16.
LZMA_STEP bool rc_normalize(range_decoder& rc) {
    if (rc_needs_byte(rc)) [[unlikely]] {
        if (!rc_take_byte(rc)) return false;
        rc.range <<= 8;
    }
    return true;
}

// One bit under the probability in cell (that the bit is 0); the cell adapts in place.
LZMA_STEP bool rc_bit(range_decoder& rc, uint32_t& cell, bool& bit) {
    using namespace range_coding;
    const uint32_t p = cell;  // loaded first: the normalisation test hides the load's delay
    if (!rc_normalize(rc)) return false;
    const uint32_t bound = (rc.range >> probability_bits) * p;
    if (rc.code < bound) {
        bit = false;
        rc.range = bound;
        cell = adapted(p, bit);
    } else {
        bit = true;
        rc.range -= bound;
        rc.code -= bound;
        cell = adapted(p, bit);
    }
    return true;
}

// count bits (1 or more) at probability one half, the first decoded bit the most significant.
LZMA_STEP bool rc_direct_bits(range_decoder& rc, uint32_t count, uint32_t& value) {
    value = 0;
    do {
        if (!rc_normalize(rc)) return false;
        rc.range >>= 1;
        value <<= 1;
        if (rc.code >= rc.range) {
            rc.code -= rc.range;
            value |= 1;
        }
    } while (--count != 0);
    return true;
}

// A place in a tree of cells: node 1 is the root, and a bit leads from node m to 2m + bit. It is
// kept as the byte offset of the node's cell, which saves a shift for every bit.
struct tree_node {
    static constexpr uint32_t cell_bytes = sizeof(uint32_t);
    uint32_t offset = cell_bytes;

    LZMA_STEP uint32_t& cell(uint32_t* cells) const {
        return *reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(cells) + offset);
    }
    // Whether fewer than count bits lead here.
    LZMA_STEP bool above_level(uint32_t count) const { return offset < cell_bytes << count; }
    // The count bits that lead here, the first one the most significant.
    LZMA_STEP uint32_t path(uint32_t count) const { return offset / cell_bytes - (1u << count); }
};

// Has a tree's address worked out once. Left alone, the compiler adds its parts again at every bit.
LZMA_STEP uint32_t* in_register(uint32_t* cells) {
    asm("" : "+r"(cells));
    return cells;
}

// Decodes the bit of node's cell in the tree at cells, and follows it.
LZMA_STEP bool rc_tree_step(range_decoder& rc, uint32_t* cells, tree_node& node, bool& bit) {
    if (!rc_bit(rc, node.cell(cells), bit)) return false;
    node.offset *= 2;
    if (bit) node.offset += tree_node::cell_bytes;
    return true;
}

// Walks on from node, through one level at least, until count bits lead to it.
LZMA_STEP bool rc_tree_walk(range_decoder& rc, uint32_t* cells, uint32_t count, tree_node& node) {
    do {
        bool bit;
        if (!rc_tree_step(rc, cells, node, bit)) return false;
    } while (node.above_level(count));
    return true;
}

// A count-bit number through the tree at cells (cells[1] to cells[2^count - 1]; the base cell
// itself is never touched), the first decoded bit the most significant. Unrolled for a constant
// count.
LZMA_STEP bool rc_bit_tree(range_decoder& rc, uint32_t* cells, uint32_t count, uint32_t& value) {
    cells = in_register(cells);
    tree_node node;
#pragma GCC unroll 8
    for (uint32_t i = 0; i < count; ++i) {
        bool bit;
        if (!rc_tree_step(rc, cells, node, bit)) return false;
    }
    value = node.path(count);
    return true;
}

// The same walk as rc_bit_tree; the first decoded bit is the least significant. No pragma here:
// it would unroll the walks of variable count too.
LZMA_STEP bool rc_reverse_bit_tree(range_decoder& rc, uint32_t* cells, uint32_t count,
                                   uint32_t& value) {
    cells = in_register(cells);
    tree_node node;
    value = 0;
    for (uint32_t weight = 1; weight != 1u << count; weight <<= 1) {
        bool bit;
        if (!rc_tree_step(rc, cells, node, bit)) return false;
        if (bit) value |= weight;
    }
    return true;
}

// The final test: the byte that one more normalisation would need must be present.
LZMA_STEP bool rc_finish(const range_decoder& rc) { return !(rc_needs_byte(rc) && rc_used_up(rc)); }
