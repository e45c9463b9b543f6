#!/usr/bin/env bash
# usage: make-body.sh CROSS_COMPILER LOADER_OBJECT OUTPUT
# Writes real MIPS machine code, for the sample kernel's body and the decoder's tests: the
# libraries beside the compiler's libc, at most 16 MiB of them. Copies of the loader make up for
# a toolchain that has less than 1 MiB, or none.
set -euo pipefail
export LC_ALL=C
compiler=$1 loader=$2 output=$3

: > "$output"
libc=$("$compiler" -print-file-name=libc.a)
if [[ $libc == */* ]]; then
    for file in "${libc%/*}"/*; do
        # Real files only: symbolic links name the same bytes again.
        if [[ ${file##*/} == @(*.so*|*.a) && -f $file && ! -L $file ]]; then
            cat "$file" >> "$output"
        fi
    done
fi
while (($(wc -c < "$output") < 1 << 20)); do cat "$loader" >> "$output"; done
truncate --size='<16M' "$output"
