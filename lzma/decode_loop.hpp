// The LZMA decoding loop, as one inline routine for lzma_decode (lzma_decode.cpp) and for the
// host tests, which run it in both bit styles of the range decoder.
#pragma once

#include <stdint.h>

#include "boot/memory_map.hpp"
#include "lzma/lzma_decode.hpp"
#include "lzma/lzma_model.hpp"
#include "lzma/range_decoder.hpp"

namespace lzma_loop {

using namespace lzma_model;

static_assert(memory_map::probability_table_bytes(0) == 4 * table_cells(0));
static_assert(memory_map::probability_table_bytes(3) == 4 * table_cells(3));
static_assert(memory_map::probability_table_bytes(12) == 4 * table_cells(12));
static_assert(sizeof(uint32_t) == 4, "every cell is one 32-bit word");

inline constexpr uint32_t literal_states = 7;   // states below this follow a literal
inline constexpr uint32_t first_slot_with_bits = 4;
inline constexpr uint32_t byte_symbols = 0x100;

}  // namespace lzma_loop

// Leaves lzma_decode with the data error as soon as a range decoder operation reports it.
#define LUMARET_RC_TRY(operation)                  \
    do {                                           \
        if (!(operation)) [[unlikely]] {           \
            return decode_result::data_error;      \
        }                                          \
    } while (0)

// lzma_decode's body. walk is the bit style of the tree and literal walks; the decision bits
// always branch. Always expanded in place: lzma_decode is one routine whose loop calls nothing.
template <bit_style walk>
__attribute__((always_inline)) inline decode_result decode_loop(
    const decoder_setup_record& setup, const uint8_t* start, const uint8_t* end, uint8_t* output,
    uint32_t size) {
    using namespace lzma_model;
    using namespace lzma_loop;
    // Everything the loop needs, worked out once.
    const uint32_t lc = setup.lc;
    const uint32_t lp = setup.lp;
    const uint32_t pb = setup.pb;
    uint32_t* const table = setup.table_address;
    const uint32_t pos_mask = (1u << pb) - 1;
    const uint32_t literal_pos_mask = (1u << lp) - 1;
    const uint32_t previous_shift = 8 - lc;
    uint32_t* const align = table + Align;
    uint32_t* const len_coder = table + LenCoder;
    uint32_t* const rep_len_coder = table + RepLenCoder;
    uint32_t* const literal = table + Literal;

    const uint32_t cells = table_cells(lc + lp);
    for (uint32_t i = 0; i < cells; ++i) {
        table[i] = range_coding::initial_probability;
    }

    range_decoder rc;
    LUMARET_RC_TRY(rc_init(rc, start, end));

    uint32_t state = 0;
    uint32_t rep0 = 1;
    uint32_t rep1 = 1;
    uint32_t rep2 = 1;
    uint32_t rep3 = 1;
    uint32_t previous = 0;
    uint32_t position = 0;

    while (position < size) {
        const uint32_t pos_state = position & pos_mask;
        uint32_t bit;
        LUMARET_RC_TRY(rc_bit(rc, table[IsMatch + state * pos_states_max + pos_state], bit));

        if (bit == 0) {
            // Literal, in the cells of its context.
            // ((position & mask) << lc) + (previous >> (8 - lc)), in one shift.
            uint32_t* const probs =
                literal + literal_coder_cells *
                              ((((position & literal_pos_mask) << 8) | previous) >> previous_shift);
            // Every literal takes exactly 8 bits: both walks are unrolled.
            uint32_t symbol = 1;
            if (state >= literal_states) {
                // Matched: while the bits agree with the match byte, the cells at
                // 0x100 + match bit + symbol; from the first disagreement on (offset 0),
                // the plain cells.
                uint32_t match_byte = output[position - rep0];
                uint32_t offset = byte_symbols;
#pragma GCC unroll 8
                for (uint32_t i = 0; i < 8; ++i) {
                    match_byte <<= 1;
                    const uint32_t match_bit = match_byte & offset;
                    LUMARET_RC_TRY(
                        rc_bit_into<walk>(rc, probs[offset + match_bit + symbol], symbol));
                    offset &= match_byte ^ ((symbol & 1) - 1);   // kept while the bits agree
                }
            } else {
#pragma GCC unroll 8
                for (uint32_t i = 0; i < 8; ++i) {
                    LUMARET_RC_TRY(rc_bit_into<walk>(rc, probs[symbol], symbol));
                }
            }
            previous = symbol - byte_symbols;
            output[position] = static_cast<uint8_t>(previous);
            ++position;
            state = state < 4 ? 0 : (state < 10 ? state - 3 : state - 6);
            continue;
        }

        uint32_t* coder;
        LUMARET_RC_TRY(rc_bit(rc, table[IsRep + state], bit));
        if (bit == 0) {
            // New match: its distance follows its length.
            rep3 = rep2;
            rep2 = rep1;
            rep1 = rep0;
            coder = len_coder;
            state = state < literal_states ? 7 : 10;
        } else {
            LUMARET_RC_TRY(rc_bit(rc, table[IsRepG0 + state], bit));
            if (bit == 0) {
                LUMARET_RC_TRY(
                    rc_bit(rc, table[IsRep0Long + state * pos_states_max + pos_state], bit));
                if (bit == 0) {
                    // One-byte repeat of rep0.
                    if (position == 0) {
                        return decode_result::data_error;
                    }
                    state = state < literal_states ? 9 : 11;
                    previous = output[position - rep0];
                    output[position] = static_cast<uint8_t>(previous);
                    ++position;
                    continue;
                }
            } else {
                uint32_t distance;
                LUMARET_RC_TRY(rc_bit(rc, table[IsRepG1 + state], bit));
                if (bit == 0) {
                    distance = rep1;
                } else {
                    LUMARET_RC_TRY(rc_bit(rc, table[IsRepG2 + state], bit));
                    if (bit == 0) {
                        distance = rep2;
                    } else {
                        distance = rep3;
                        rep3 = rep2;
                    }
                    rep2 = rep1;
                }
                rep1 = rep0;
                rep0 = distance;
            }
            coder = rep_len_coder;
            state = state < literal_states ? 8 : 11;
        }

        // Length value 0 to 271, from the coder chosen above.
        uint32_t length;
        LUMARET_RC_TRY(rc_bit(rc, coder[LenChoice], bit));
        if (bit == 0) {
            LUMARET_RC_TRY(rc_bit_tree<walk>(rc, coder + LenLow + pos_state * len_low_values,
                                             len_low_bits, length));
        } else {
            LUMARET_RC_TRY(rc_bit(rc, coder[LenChoice2], bit));
            if (bit == 0) {
                LUMARET_RC_TRY(rc_bit_tree<walk>(
                    rc, coder + LenMid + pos_state * len_mid_values, len_mid_bits, length));
                length += len_low_values;
            } else {
                LUMARET_RC_TRY(rc_bit_tree<walk>(rc, coder + LenHigh, len_high_bits, length));
                length += len_low_values + len_mid_values;
            }
        }

        if (coder == len_coder) {
            const uint32_t length_state = length < length_states ? length : length_states - 1;
            uint32_t slot;
            LUMARET_RC_TRY(rc_bit_tree<walk>(
                rc, table + PosSlot + (length_state << pos_slot_bits), pos_slot_bits, slot));
            uint32_t distance = slot;
            if (slot >= first_slot_with_bits) {
                const uint32_t bits = (slot >> 1) - 1;
                distance = (2 | (slot & 1)) << bits;
                uint32_t low;
                if (slot < end_pos_slot) {
                    // Slot 4's tree has its base at the last PosSlot cell, which it never
                    // uses; the ten trees fill SpecPos without gap.
                    LUMARET_RC_TRY(rc_reverse_bit_tree<walk>(
                        rc, table + SpecPos + distance - slot - 1, bits, low));
                } else {
                    uint32_t middle;
                    LUMARET_RC_TRY(rc_direct_bits<walk>(rc, bits - align_bits, middle));
                    LUMARET_RC_TRY(rc_reverse_bit_tree<walk>(rc, align, align_bits, low));
                    distance += middle << align_bits;
                }
                distance += low;
            }
            rep0 = distance + 1;
            if (rep0 == 0) {
                break;   // the end marker
            }
        }

        // Copy forward byte by byte from the output itself, cut at size; with rep0 below
        // the length the copy reads what it has just written.
        if (rep0 > position) {
            return decode_result::data_error;
        }
        const uint32_t left = size - position;
        uint32_t count = length + match_len_min;
        if (count > left) {
            count = left;
        }
        uint8_t* destination = output + position;
        const uint8_t* source = destination - rep0;
        position += count;
        if (rep0 == 1) {
            // The previous byte, repeated: the same bytes without re-reading each one.
            const uint8_t byte = static_cast<uint8_t>(previous);
            do {
                *destination++ = byte;
            } while (--count != 0);
        } else {
            do {
                *destination++ = *source++;
            } while (--count != 0);
            previous = destination[-1];
        }
    }

    LUMARET_RC_TRY(rc_finish(rc));
    return decode_result::success;
}

#undef LUMARET_RC_TRY
