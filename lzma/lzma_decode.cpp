// The LZMA decoding loop and its steps. Like the range decoder's operations, every step returns
// false for the data error and is expanded in place.
#include "lzma/lzma_decode.hpp"

#include "lzma/lzma_model.hpp"
#include "lzma/lzma_state.hpp"
#include "lzma/range_decoder.hpp"

namespace {

using namespace lzma_model;
using namespace lzma_state;

// What the loop works with; a local of lzma_decode, so each field is a plain variable.
struct decoder {
    uint32_t* const table;
    uint8_t* const output;
    const uint32_t size;
    const uint32_t pos_mask;
    const uint32_t literal_pos_mask;
    const uint32_t context_shift;  // 8 - lc
    range_decoder rc{};
    uint32_t position = 0;
    uint32_t previous_byte = 0;
    lzma_state::state state = literal_literal;
    // The four latest distances, as bytes back from the position.
    uint32_t rep0 = 1, rep1 = 1, rep2 = 1, rep3 = 1;
};

// rep0 after the end marker, whose distance is all ones.
constexpr uint32_t end_marker_rep0 = 0;

[[gnu::always_inline]] inline void write_byte(decoder& d, uint32_t byte) {
    d.output[d.position++] = static_cast<uint8_t>(byte);
    d.previous_byte = byte;
}

// A literal right after a match or repeat: the cells of its bits also depend on the match byte's
// bits, up to and including the first one that differs; the rest use the plain cells.
LZMA_STEP bool decode_matched_literal(range_decoder& rc, uint32_t* cells, uint32_t match_byte,
                                      uint32_t& byte) {
    tree_node node;
    do {
        match_byte <<= 1;
        bool bit;
        if ((match_byte & (1u << literal_bits)) == 0) {
            if (!rc_tree_step(rc, cells + literal_tree_cells, node, bit)) return false;
            if (bit) break;
        } else {
            if (!rc_tree_step(rc, cells + 2 * literal_tree_cells, node, bit)) return false;
            if (!bit) break;
        }
    } while (node.above_level(literal_bits));
    if (node.above_level(literal_bits) && !rc_tree_walk(rc, cells, literal_bits, node))
        return false;
    byte = node.path(literal_bits);
    return true;
}

LZMA_STEP bool decode_literal(decoder& d) {
    // ((position & mask) << lc) + (previous byte >> (8 - lc)), in one shift.
    const uint32_t context =
        ((d.position & d.literal_pos_mask) << literal_bits | d.previous_byte) >> d.context_shift;
    uint32_t* const cells = d.table + Literal + literal_coder_cells * context;
    uint32_t byte;
    if (follows_literal(d.state)) {
        if (!rc_bit_tree(d.rc, cells, literal_bits, byte)) return false;
    } else {
        if (!decode_matched_literal(d.rc, cells, d.output[d.position - d.rep0], byte)) return false;
    }
    write_byte(d, byte);
    d.state = after_literal(d.state);
    return true;
}

// Which of the four latest distances a repeat uses: that one moves to the front, rep0.
LZMA_STEP bool decode_repeat_kind(decoder& d, uint32_t pos_state, bool& is_long) {
    bool further;
    if (!rc_bit(d.rc, d.table[IsRepG0 + d.state], further)) return false;
    if (!further) {
        return rc_bit(d.rc, d.table[IsRep0Long + d.state * pos_states_max + pos_state], is_long);
    }
    uint32_t chosen = d.rep1;
    if (!rc_bit(d.rc, d.table[IsRepG1 + d.state], further)) return false;
    if (further) {
        chosen = d.rep2;
        if (!rc_bit(d.rc, d.table[IsRepG2 + d.state], further)) return false;
        if (further) {
            chosen = d.rep3;
            d.rep3 = d.rep2;
        }
        d.rep2 = d.rep1;
    }
    d.rep1 = d.rep0;
    d.rep0 = chosen;
    is_long = true;
    return true;
}

// The length value, 0 to 271. The low, middle and high ranges share one walk, for size.
LZMA_STEP bool decode_length(range_decoder& rc, uint32_t* coder, uint32_t pos_state,
                             uint32_t& value) {
    uint32_t* tree = coder + LenLow + pos_state * len_low_values;
    uint32_t bits = len_low_bits;
    uint32_t first_value = 0;
    bool longer;
    if (!rc_bit(rc, coder[LenChoice], longer)) return false;
    if (longer) {
        tree = coder + LenMid + pos_state * len_mid_values;
        bits = len_mid_bits;
        first_value = len_low_values;
        if (!rc_bit(rc, coder[LenChoice2], longer)) return false;
        if (longer) {
            tree = coder + LenHigh;
            bits = len_high_bits;
            first_value = len_low_values + len_mid_values;
        }
    }
    tree_node node;
    if (!rc_tree_walk(rc, tree, bits, node)) return false;
    value = first_value + node.path(bits);
    return true;
}

// A new match's distance: the position slot gives its two leading bits and how many follow.
LZMA_STEP bool decode_distance(range_decoder& rc, uint32_t* table, uint32_t length_value,
                               uint32_t& distance) {
    const uint32_t length_state = length_value < length_states ? length_value : length_states - 1;
    uint32_t slot;
    if (!rc_bit_tree(rc, table + PosSlot + (length_state << pos_slot_bits), pos_slot_bits, slot)) {
        return false;
    }
    if (slot < start_pos_slot) {
        distance = slot;
        return true;
    }
    const uint32_t bits = (slot >> 1) - 1;
    const uint32_t high = (2 | (slot & 1)) << bits;
    uint32_t middle = 0;
    uint32_t low;
    if (slot < end_pos_slot) {
        if (!rc_reverse_bit_tree(rc, table + SpecPos + high - slot - 1, bits, low)) return false;
    } else {
        if (!rc_direct_bits(rc, bits - align_bits, middle)) return false;
        if (!rc_reverse_bit_tree(rc, table + Align, align_bits, low)) return false;
    }
    distance = high + (middle << align_bits) + low;
    return true;
}

// Copies length bytes from rep0 bytes back, cut at size. Forward and byte by byte: with rep0
// below the length the copy reads what it has just written.
LZMA_STEP bool copy(decoder& d, uint32_t length) {
    if (d.rep0 > d.position) return false;
    const uint32_t room = d.size - d.position;
    uint8_t* to = d.output + d.position;
    const uint8_t* from = to - d.rep0;
    d.position += length < room ? length : room;
    do {
        d.previous_byte = *to++ = *from++;
    } while (to != d.output + d.position);
    return true;
}

LZMA_STEP bool decode_packets(decoder& d) {
    while (d.position < d.size) {
        const uint32_t pos_state = d.position & d.pos_mask;
        bool is_match, is_rep;
        if (!rc_bit(d.rc, d.table[IsMatch + d.state * pos_states_max + pos_state], is_match)) {
            return false;
        }
        if (!is_match) {
            if (!decode_literal(d)) return false;
            continue;
        }

        if (!rc_bit(d.rc, d.table[IsRep + d.state], is_rep)) return false;
        if (is_rep) {
            bool is_long;
            if (!decode_repeat_kind(d, pos_state, is_long)) return false;
            if (!is_long) {
                if (d.position == 0) return false;
                write_byte(d, d.output[d.position - d.rep0]);
                d.state = after_short_rep(d.state);
                continue;
            }
        }
        d.state = is_rep ? after_rep(d.state) : after_match(d.state);

        uint32_t length_value;
        uint32_t* const coder = d.table + (is_rep ? RepLenCoder : LenCoder);
        if (!decode_length(d.rc, coder, pos_state, length_value)) return false;
        if (!is_rep) {
            uint32_t distance;
            if (!decode_distance(d.rc, d.table, length_value, distance)) return false;
            d.rep3 = d.rep2;
            d.rep2 = d.rep1;
            d.rep1 = d.rep0;
            d.rep0 = distance + 1;
            if (d.rep0 == end_marker_rep0) break;
        }
        if (!copy(d, length_value + match_len_min)) return false;
    }
    return true;
}

}  // namespace

extern "C" decode_result lzma_decode(const decoder_setup_record& setup, const uint8_t* start,
                                     const uint8_t* end, uint8_t* output, uint32_t size) {
    decoder d{
        .table = setup.table_address,
        .output = output,
        .size = size,
        .pos_mask = (1u << setup.pb) - 1,
        .literal_pos_mask = (1u << setup.lp) - 1,
        .context_shift = literal_bits - setup.lc,
    };
    const uint32_t cells = table_cells(setup.lc + setup.lp);
    for (uint32_t i = 0; i < cells; ++i) d.table[i] = range_coding::initial_probability;

    const bool decoded = rc_init(d.rc, start, end) && decode_packets(d) && rc_finish(d.rc);
    return decoded ? decode_result::success : decode_result::data_error;
}
