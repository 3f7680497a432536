#!/usr/bin/env bash
# Builds the fuzz targets when needed and runs each of them for the given
# number of seconds, all at once, from its seed corpus. Prints per target the
# runs, exec/s, corpus and findings; exits non-zero on any finding.
#   bash fuzz/run.sh [seconds] [target...]
# FUZZ_BUILD_DIR (default build-fuzz), FUZZ_JOBS (most targets at once, default 6).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
root="$(dirname "$here")"
seconds="${1:-30}"
[ $# -gt 0 ] && shift
build="${FUZZ_BUILD_DIR:-$root/build-fuzz}"
max_jobs="${FUZZ_JOBS:-6}"
all_targets=(catalogue config ctrl_answers template_match inventory_writer update_writer)
targets=("$@")
[ ${#targets[@]} -eq 0 ] && targets=("${all_targets[@]}")

if ! [[ "$seconds" =~ ^[0-9]+$ ]] || [ "$seconds" -eq 0 ]; then
  echo "usage: $0 [seconds] [target...]" >&2
  exit 2
fi

if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang >/dev/null
fi
if ! cmake --build "$build" -- -j "$max_jobs" >"$build/build.log" 2>&1; then
  cat "$build/build.log" >&2
  exit 1
fi
for t in "${targets[@]}"; do
  if [ ! -x "$build/fuzz_$t" ]; then
    echo "no target fuzz_$t in $build" >&2
    exit 2
  fi
done

# New inputs and findings go to the run folder, never into the seed corpora.
work="$build/run"
rm -rf "$work"
mkdir -p "$work/tmp"
# A target stopped by a finding leaves its private folder behind: keep it here.
export TMPDIR="$work/tmp"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"

run_target() {
  local t="$1" dir="$work/$1"
  mkdir -p "$dir/corpus" "$dir/findings"
  local opts=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
              -artifact_prefix="$dir/findings/")
  case "$t" in
    catalogue|config) opts+=(-dict="$here/xml.dict") ;;
  esac
  local status=0
  "$build/fuzz_$t" "${opts[@]}" "$dir/corpus" "$here/corpus/$t" >"$dir/log" 2>&1 || status=$?
  echo "$status" >"$dir/status"
}

started=$(date +%s)
for t in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$max_jobs" ]; do
    wait -n || true
  done
  run_target "$t" &
done
wait

stat_of() {
  sed -n "s/^stat::$1: *//p" "$2" | tail -1
}

failed=0
printf '%-17s %12s %9s %7s %14s %9s\n' target runs exec/s cov corpus findings
for t in "${targets[@]}"; do
  dir="$work/$t"
  status="$(cat "$dir/status" 2>/dev/null || echo 1)"
  runs="$(stat_of number_of_executed_units "$dir/log")"
  rate="$(stat_of average_exec_per_sec "$dir/log")"
  last="$(grep -E '^#[0-9]+' "$dir/log" | tail -1 || true)"
  cov="$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$last")"
  corpus="$(sed -n 's/.* corp: \([0-9]*\/[0-9]*[a-zA-Z]*\).*/\1/p' <<<"$last")"
  findings="$(find "$dir/findings" -type f \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)"
  printf '%-17s %12s %9s %7s %14s %9s\n' "$t" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${corpus:-?}" "$findings"
  if [ "$status" -ne 0 ] || [ "$findings" -ne 0 ]; then
    failed=1
  fi
done
echo "fuzzing took $(( $(date +%s) - started )) s; logs, new inputs and findings in $work"

if [ "$failed" -ne 0 ]; then
  for t in "${targets[@]}"; do
    dir="$work/$t"
    status="$(cat "$dir/status" 2>/dev/null || echo 1)"
    if [ "$status" -ne 0 ] || [ -n "$(ls -A "$dir/findings" 2>/dev/null)" ]; then
      echo "=== $t: exit status $status; findings:" >&2
      ls "$dir/findings" >&2 || true
      tail -n 60 "$dir/log" >&2
    fi
  done
  exit 1
fi
