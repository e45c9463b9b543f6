// One 32-bit number as the characters of a printed field.
#pragma once

#include <stdint.h>

// Writes the field for `value` in `base` (2 or more) into buffer[0] .. buffer[result - 1] and
// returns its length: max(width, digits + sign). The field is a "-" when `negative` is set, the
// digits most significant first, and fill up to `width`: blanks after the number when
// `left_adjust` is set; otherwise the low 8 bits of `pad` in front, except that a negative number
// with "0" fill keeps its "-" in front of the zeros. `upper_case` selects "A".."F" over "a".."f".
// Nothing else in `buffer` changes: no NUL is written. The caller's buffer must hold the field
// (at most 33 characters beyond a larger width).
extern "C" int32_t format_number(char* buffer, uint32_t value, uint32_t base, uint32_t negative,
                                 int32_t width, uint32_t left_adjust, uint32_t pad,
                                 uint32_t upper_case);
