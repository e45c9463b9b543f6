#!/usr/bin/env bash
# usage: ensure-deps.sh [board] [tests] [fuzz]
# Checks for what an image build needs, and what the named groups need besides. What is missing
# is installed where there is apt, and named elsewhere.
set -euo pipefail

default_cross=mips-linux-gnu-
cross=${CROSS_COMPILE:-$default_cross}
groups=" $* "

have() { command -v "$1"; }
links_a_fuzzer() {
    echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        "${FUZZ_CXX:-clang++}" -x c++ -fsanitize=fuzzer,address,undefined - -o "$probe/fuzzer"
}
probe=$(mktemp -d)
trap 'rm -rf -- "$probe"' EXIT

# need WHAT DEBIAN_PACKAGES TEST...
need() {
    if ! "${@:3}" >/dev/null 2>&1; then
        missing+="${missing:+, }$1"
        packages+=" $2"
    fi
}

find_missing() {
    missing='' packages=''
    need "a C++ compiler" g++ have "${CXX:-c++}"
    need cmake cmake have cmake
    need pkg-config pkg-config have pkg-config
    need "liblzma 5.4" liblzma-dev pkg-config --atleast-version=5.4 liblzma
    need "${cross}g++" g++-mips-linux-gnu have "${cross}g++"
    need "${cross}ld" binutils-mips-linux-gnu have "${cross}ld"
    if [[ $groups == *" board "* ]]; then
        need "Unicorn 2" libunicorn-dev pkg-config --atleast-version=2 unicorn
    fi
    if [[ $groups == *" tests "* ]]; then
        need GoogleTest libgtest-dev pkg-config --exists gtest_main
    fi
    if [[ $groups == *" fuzz "* ]]; then
        need "clang with libFuzzer" "clang libclang-rt-dev" links_a_fuzzer
    fi
}

fail() {
    printf 'ensure-deps: %s\n' "$@" >&2
    exit 1
}

# No package brings a toolchain of the user's own.
if [[ $cross != "$default_cross" ]]; then
    for tool in g++ ld objcopy; do
        have "$cross$tool" >/dev/null ||
            fail "$cross$tool not found; set CROSS_COMPILE to the prefix of a MIPS32 cross toolchain"
    done
fi

find_missing
[[ -n $missing ]] || exit 0
have apt-get >/dev/null || fail "missing: $missing" "install them and run make again"
((EUID == 0)) || fail "missing: $missing" "install them with: sudo apt-get install$packages"

echo "ensure-deps: installing$packages"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends $packages
find_missing
[[ -z $missing ]] || fail "still missing: $missing"
