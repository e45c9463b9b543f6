// The twelve LZMA states, named for the latest packets (oldest first), and their transitions.
// "rep" is a longer repeat, "short_rep" the one-byte repeat, "copy" any packet but a literal.
#pragma once

#include <stdint.h>

#include "lzma/lzma_model.hpp"

namespace lzma_state {

enum state : uint32_t {
    literal_literal,
    match_literal_literal,
    rep_literal_literal,
    short_rep_literal_literal,
    match_literal,
    rep_literal,
    short_rep_literal,
    literal_match,
    literal_rep,
    literal_short_rep,
    copy_match,
    copy_rep,  // a repeat of either kind
};

// The states index the model's cells, so the format fixes their numbers.
static_assert(match_literal == 4 && literal_match == 7 && copy_match == 10);
static_assert(copy_rep + 1 == lzma_model::states);

constexpr bool follows_literal(state s) { return s < literal_match; }

constexpr state after_literal(state s) {
    if (s < match_literal) return literal_literal;
    if (s < copy_match) return state(s - (match_literal - match_literal_literal));
    return state(s - (copy_match - match_literal));
}
constexpr state after_match(state s) { return follows_literal(s) ? literal_match : copy_match; }
constexpr state after_rep(state s) { return follows_literal(s) ? literal_rep : copy_rep; }
constexpr state after_short_rep(state s) {
    return follows_literal(s) ? literal_short_rep : copy_rep;
}

}  // namespace lzma_state
