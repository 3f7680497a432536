#!/usr/bin/env bash
# Sets up a fresh machine, then builds and runs every test in three builds:
# x86-64 (preset default), x86-64 with AddressSanitizer and
# UndefinedBehaviorSanitizer (preset asan; any finding fails its test) and
# 32-bit x86 (preset i386); then checks the README's demo and manual run; then
# runs each fuzz target for a short time (FUZZ_SECONDS, default 20).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh
for preset in default asan i386; do
  start=$SECONDS
  cmake --preset "$preset"
  cmake --build --preset "$preset"
  built=$SECONDS
  ctest --preset "$preset" -j "$(nproc)"
  echo "preset $preset: build $((built - start)) s, tests $((SECONDS - built)) s"
done
for check in check-demo-setup check-manual-run; do
  start=$SECONDS
  bash "tools/$check.sh"
  echo "$check: $((SECONDS - start)) s"
done
start=$SECONDS
bash fuzz/run.sh "${FUZZ_SECONDS:-20}"
echo "fuzz targets: $((SECONDS - start)) s"
