#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12, and nothing when all is present.
set -euo pipefail

cross="${CROSS_COMPILE:-mips-linux-gnu-}"
packages=(make g++ cmake pkg-config liblzma-dev libunicorn-dev googletest libgtest-dev
          libbenchmark-dev clang libclang-rt-dev binutils)
# A toolchain of the user's own (CROSS_COMPILE set to another prefix) needs no Debian cross packages.
if [ "$cross" = "mips-linux-gnu-" ]; then
    packages+=(g++-mips-linux-gnu binutils-mips-linux-gnu)
elif ! command -v "${cross}g++" >/dev/null 2>&1; then
    echo "ensure-deps: ${cross}g++ not found; set CROSS_COMPILE to the prefix of a MIPS32 cross toolchain" >&2
    exit 1
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$p" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "ensure-deps: missing packages: ${missing[*]}" >&2
    echo "ensure-deps: install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
fi
echo "ensure-deps: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -q
apt-get install -y -q --no-install-recommends "${missing[@]}"
