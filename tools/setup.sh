#!/usr/bin/env bash
# Installs the Debian packages that the build and the tests need, when missing:
# the x86-64 toolchain and libraries, the 32-bit x86 ones (with qemu-user for
# kernels that run no 32-bit program), valgrind (with the 32-bit C library's
# symbols it needs), xmllint for the script checks, clang with libFuzzer for
# the fuzz targets, and gzip and xz, with which the tests compress catalogue
# files.
# Usage: bash tools/setup.sh [--demo]
#   --demo: only what the demo builds and runs (the x86-64 toolchain, CMake,
#   Ninja and libxml2); the i386 architecture is not added.
set -euo pipefail
demo=0
case "${1:-}" in
  "") ;;
  --demo) demo=1 ;;
  *) echo "usage: $0 [--demo]" >&2; exit 2 ;;
esac
# Libraries installed for two architectures are named with theirs.
native="$(dpkg --print-architecture)"
pkgs=(cmake ninja-build g++ binutils "libxml2-dev:$native")
if [ "$demo" -eq 0 ]; then
  pkgs+=(g++-multilib qemu-user valgrind libc6-dbg:i386 libxml2-utils clang libclang-rt-14-dev
         gzip xz-utils libxml2-dev:i386)
  for lib in libgtest-dev libgmock-dev; do
    pkgs+=("$lib:$native" "$lib:i386")
  done
fi
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)

refresh=0
if [ "$demo" -eq 0 ] && ! dpkg --print-foreign-architectures | grep -qx i386; then
  "${sudo_cmd[@]}" dpkg --add-architecture i386
  refresh=1
fi
missing=()
for p in "${pkgs[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ "$refresh" -eq 1 ]; then
  "${sudo_cmd[@]}" apt-get update
fi
if [ ${#missing[@]} -gt 0 ]; then
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y "${missing[@]}"
fi
