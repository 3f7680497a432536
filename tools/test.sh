#!/usr/bin/env bash
# Sets up a fresh machine, then builds and runs every test in both builds:
# x86-64 (preset default) and 32-bit x86 (preset i386).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
for preset in default i386; do
  start=$SECONDS
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  built=$SECONDS
  ctest --preset "$preset" -j "$(nproc)"
  echo "preset $preset: build $((built - start)) s, tests $((SECONDS - built)) s"
done
