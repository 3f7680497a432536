#!/usr/bin/env bash
# One memcheck run of ctrlpkg on the demo package, laid out as tools/demo.sh
# does, with the host double preloaded. Fails on any memory error, on any
# definitely, indirectly or possibly lost block that memcheck.supp does not
# name, and when ctrlpkg does not succeed.
# Usage: memcheck.sh <option> <source dir> <suppressions> <ctrlpkg>
#        <libCtrlScan.so> <libCtrlFlash.so> <libhostsim.so> <storelib double folder>
set -euo pipefail
option=$1 src=$2 supp=$3 ctrlpkg=$4 scan=$5 flash=$6 hostsim=$7 storelib=$8

if ! command -v valgrind >/dev/null; then
  echo "valgrind is missing (tools/setup.sh installs it)" >&2
  exit 1
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
pkg="$work/package"
sim="$work/host"
mkdir -p "$pkg" "$sim"
cp -RL "$src/tests/fixtures/demo/package/." "$pkg/"
ln -s "$ctrlpkg" "$pkg/ctrlpkg"
ln -s "$scan" "$pkg/libCtrlScan.so"
ln -s "$flash" "$pkg/libCtrlFlash.so"
for lib in libstorelib.so libstorelibir.so libstorelibir-2.so libstorelibir-3.so; do
  ln -s "$storelib/$lib" "$pkg/$lib"
done
ln -s "$storelib/libstorelibit.so" "$pkg/enumerator/libstorelibit.so"
cp "$src/tests/fixtures/demo/host.scenario" "$sim/"

# --keep-debuginfo: the plug-ins are unloaded before the leak check, and the
# suppressions name their functions. Blocks still reachable at the end are
# not lost (the engine's logger and platform object, the loaded libraries').
status=0
(cd "$pkg" && HOSTSIM_DIR="$sim" LD_PRELOAD="$hostsim" \
  valgrind --tool=memcheck --error-exitcode=99 --leak-check=full \
    --show-leak-kinds=definite,indirect,possible --errors-for-leak-kinds=definite,indirect,possible \
    --suppressions="$supp" --keep-debuginfo=yes --num-callers=50 --log-file="$work/memcheck.log" \
    ./ctrlpkg "$option" >"$work/document.xml") || status=$?

fail() {
  echo "$1" >&2
  cat "$work/memcheck.log" >&2
  exit 1
}
grep -q "ERROR SUMMARY: 0 errors" "$work/memcheck.log" || fail "memcheck found errors in ctrlpkg $option:"
[ "$status" -eq 0 ] || fail "ctrlpkg $option ended with status $status under memcheck:"
case "$option" in
  -i) root=NXBInventory ;;
  -u) root=NXBExecution ;;
esac
grep -q "^<?xml version=\"1.0\" encoding=\"UTF-8\"?><$root lang=\"en\"><Device " "$work/document.xml" ||
  fail "ctrlpkg $option wrote no $root document with records:"
grep "ERROR SUMMARY\|definitely lost\|indirectly lost\|possibly lost\|suppressed:" "$work/memcheck.log" | sed 's/^==[0-9]*== *//'
