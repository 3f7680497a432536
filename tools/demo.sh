#!/usr/bin/env bash
# Sets up a fresh machine, builds what the demo needs, lays out a demo package
# folder and runs "ctrlpkg -i" in it on the simulated platform, printing the
# document.
# Usage: bash tools/demo.sh [ctrlpkg options]   (default: -i; -u -d flashes)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash tools/setup.sh >&2
cmake --preset default >&2
# Only what the demo runs: the deliverables and the two doubles, not the
# tests and benchmarks; the install below copies just the deliverables.
cmake --build --preset default --target ctrlpkg CtrlScan CtrlFlash hostsim storelibsim >&2

work="$(mktemp -d /tmp/ctrlpkg-demo.XXXXXX)"
pkg="$work/package"
sim="$work/host"
mkdir -p "$pkg" "$sim"
cmake --install build --prefix "$pkg" >&2
# -L: the fixture's config.xml and doRPM.sh are links to their one source.
cp -RL tests/fixtures/demo/package/. "$pkg/"
# The storelib libraries of the package are the simulated ones; libstorelibit
# is loaded from the enumerator folder.
cp build/sim/storelib/package/libstorelib{,ir,ir-2,ir-3}.so "$pkg/"
cp build/sim/storelib/package/libstorelibit.so "$pkg/enumerator/"
cp tests/fixtures/demo/host.scenario "$sim/"

echo "demo package folder: $pkg" >&2
cd "$pkg"
status=0
HOSTSIM_DIR="$sim" LD_PRELOAD="$root/build/sim/host/libhostsim.so" ./ctrlpkg "${@:--i}" || status=$?
echo
echo "exit status: $status" >&2
for log in debug_inv.log debug_update.log baseutils.log; do
  [ -e "$pkg/$log" ] && echo "debug log: $pkg/$log" >&2
done
echo "storelib journal: $pkg/storelib.journal" >&2
echo "host journal: $sim/host.journal" >&2
exit "$status"
