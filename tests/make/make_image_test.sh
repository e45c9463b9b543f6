#!/usr/bin/env bash
# usage: make_image_test.sh SOURCE_DIR CROSS_PREFIX
# The Makefile as a user meets it: in a copy of the tree whose path has a space, with a toolchain
# of the user's own that has no libraries, on a machine without dpkg, apt, clang or the emulator.
set -euo pipefail
source_dir=$1 cross=$2
unset MAKEFLAGS MAKELEVEL BUILD KERNEL OUTPUT V

scratch=$(mktemp -d)
trap 'rm -rf -- "$scratch"' EXIT
log=$scratch/log

fail() {
    echo "FAILED: $1"
    cat "$log"
    exit 1
}
run_make() { make "$@" >"$log" 2>&1; }
logged() { grep -qF -- "$1" "$log"; }
# script PATH BODY
script() {
    printf '#!/bin/sh\n%s\n' "$2" >"$1"
    chmod +x "$1"
}

mkdir "$scratch/my tree" "$scratch/bin"
(cd "$source_dir" && cp -r Makefile CMakeLists.txt bench board boot console fuzz host image lzma \
    samples tests tools "$scratch/my tree")
cd "$scratch/my tree"

for prefix in own- other-; do
    for tool in g++ ld objcopy; do
        script "$scratch/bin/$prefix$tool" \
            "[ \"\$1\" = -print-file-name=libc.a ] && echo libc.a || exec '$cross$tool' \"\$@\""
    done
done
for tool in dpkg dpkg-query apt-get clang++; do script "$scratch/bin/$tool" 'exit 127'; done
script "$scratch/bin/pkg-config" \
    "case \"\$*\" in *unicorn* | *gtest*) exit 1; esac; exec '$(command -v pkg-config)' \"\$@\""
export PATH=$scratch/bin:$PATH CROSS_COMPILE=$scratch/bin/own-

! run_make image KERNEL=missing.bin && logged "'missing.bin'" && [[ ! -e build ]] ||
    fail "a missing kernel is reported before anything is built"

kernel='k$1 `touch run` $(shell touch run).bin' output='-o$2 `touch run`'
echo "a kernel" >"$kernel"
run_make image KERNEL="$kernel" OUTPUT="$output.elf" || fail "make image"
[[ -s $output.elf && -s $output.loader.elf && ! -e run ]] || fail "file names arrive unchanged"
! logged tests/ && ! logged board/ || fail "make image builds only the loader and the builder"

env -u CROSS_COMPILE build/host/image/lumaret-mkimage --help >"$log"
logged "$CROSS_COMPILE" || fail "the builder remembers its toolchain"
run_make build/target/samples/sample-kernel-full.bin || fail "a sample kernel without libraries"

loader=build/target/loader.o
run_make $loader && ! logged CXX || fail "nothing is rebuilt without a change"
export CROSS_COMPILE=$scratch/bin/other-
run_make $loader && logged lzma_decode.cpp || fail "another toolchain rebuilds"
run_make $loader CXXFLAGS_lzma_decode=-O1 && logged lzma_decode.cpp || fail "another flag rebuilds"
echo 'extern "C" void soon_deleted() {}' >boot/extra.cpp
run_make $loader && grep -q soon_deleted $loader || fail "a new source is linked"
rm boot/extra.cpp
run_make $loader && ! grep -q soon_deleted $loader || fail "a deleted source's code goes"

mkdir precious
BUILD=precious run_make clean && [[ -d precious && ! -e build ]] ||
    fail "make clean ignores the environment's BUILD"
