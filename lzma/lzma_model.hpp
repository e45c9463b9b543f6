// The LZMA model: the blocks of probability_table, in cells of 32 bits counted from the
// table's first cell, and the layout shared by the two length coders.
#pragma once

#include <stdint.h>

namespace lzma_model {

inline constexpr uint32_t states = 12;
inline constexpr uint32_t pos_states_max = 16;  // the factor of IsMatch / IsRep0Long; fixed
inline constexpr uint32_t length_states = 4;
inline constexpr uint32_t pos_slot_bits = 6;
inline constexpr uint32_t align_bits = 4;
inline constexpr uint32_t start_pos_slot = 4;  // first slot with further bits
inline constexpr uint32_t end_pos_slot = 14;   // first slot with direct bits

// A literal context holds three trees: plain, matched under a match bit of 0, and of 1.
inline constexpr uint32_t literal_bits = 8;
inline constexpr uint32_t literal_tree_cells = 1u << literal_bits;
inline constexpr uint32_t literal_coder_cells = 3 * literal_tree_cells;

// Length coder, cells counted from the coder's first cell.
inline constexpr uint32_t len_low_bits = 3;
inline constexpr uint32_t len_mid_bits = 3;
inline constexpr uint32_t len_high_bits = 8;
inline constexpr uint32_t len_low_values = 1u << len_low_bits;
inline constexpr uint32_t len_mid_values = 1u << len_mid_bits;
inline constexpr uint32_t LenChoice = 0;
inline constexpr uint32_t LenChoice2 = LenChoice + 1;
inline constexpr uint32_t LenLow = LenChoice2 + 1;
inline constexpr uint32_t LenMid = LenLow + pos_states_max * len_low_values;
inline constexpr uint32_t LenHigh = LenMid + pos_states_max * len_mid_values;
inline constexpr uint32_t length_coder_cells = LenHigh + (1u << len_high_bits);
inline constexpr uint32_t match_len_min = 2;

static_assert(LenChoice == 0 && LenChoice2 == 1 && LenLow == 2);
static_assert(LenMid == 130 && LenHigh == 258 && length_coder_cells == 514);

// The blocks of the table.
inline constexpr uint32_t IsMatch = 0;
inline constexpr uint32_t IsRep = IsMatch + states * pos_states_max;
inline constexpr uint32_t IsRepG0 = IsRep + states;
inline constexpr uint32_t IsRepG1 = IsRepG0 + states;
inline constexpr uint32_t IsRepG2 = IsRepG1 + states;
inline constexpr uint32_t IsRep0Long = IsRepG2 + states;
inline constexpr uint32_t PosSlot = IsRep0Long + states * pos_states_max;
inline constexpr uint32_t SpecPos = PosSlot + (length_states << pos_slot_bits);
// The reverse trees of slots 4 to 13 (1 to 5 bits) fill SpecPos without gap: 2^(n+1) - 2
// cells for each pair of slots sharing n, n = 1 .. 5, minus the base cells they never use.
inline constexpr uint32_t spec_pos_cells = 114;
inline constexpr uint32_t Align = SpecPos + spec_pos_cells;
inline constexpr uint32_t LenCoder = Align + (1u << align_bits);
inline constexpr uint32_t RepLenCoder = LenCoder + length_coder_cells;
inline constexpr uint32_t Literal = RepLenCoder + length_coder_cells;

static_assert(IsMatch == 0);
static_assert(IsRep == 192);
static_assert(IsRepG0 == 204);
static_assert(IsRepG1 == 216);
static_assert(IsRepG2 == 228);
static_assert(IsRep0Long == 240);
static_assert(PosSlot == 432);
static_assert(SpecPos == 688);
static_assert(Align == 802);
static_assert(LenCoder == 818);
static_assert(RepLenCoder == 1332);
static_assert(Literal == 1846);

// Cells of the whole table for a given lc + lp (0 to 12).
constexpr uint32_t table_cells(uint32_t lc_plus_lp) {
    return Literal + (literal_coder_cells << lc_plus_lp);
}

constexpr uint32_t table_bytes(uint32_t lc_plus_lp) {
    return sizeof(uint32_t) * table_cells(lc_plus_lp);
}

static_assert(table_cells(3) == 7990 && table_cells(12) == 3147574);
static_assert(table_bytes(0) == 10456 && table_bytes(12) == 12590296);

}  // namespace lzma_model
