#!/usr/bin/env bash
# Sets up a fresh machine with only what the demo builds, builds it (preset
# demo, build-demo/), lays out a demo package folder under /tmp and runs
# "ctrlpkg -i" in it on the simulated platform, printing the document. The
# folder stays after the run.
# Usage: bash tools/demo.sh [ctrlpkg options]   (default: -i; -u -d flashes)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"
bash tools/setup.sh --demo >&2
# Only what the demo runs: the deliverables and the two doubles, without the
# tests and benchmarks (no test library needed); the install below copies just
# the deliverables.
cmake --preset demo >&2
cmake --build --preset demo >&2

work="$(mktemp -d /tmp/ctrlpkg-demo.XXXXXX)"
pkg="$work/package"
sim="$work/host"
mkdir -p "$pkg" "$sim"
cmake --install build-demo --prefix "$pkg" >&2
# -L: the fixture's config.xml and doRPM.sh are links to their one source.
cp -RL tests/fixtures/demo/package/. "$pkg/"
# The storelib libraries of the package are the simulated ones; libstorelibit
# is loaded from the enumerator folder.
cp build-demo/sim/storelib/package/libstorelib{,ir,ir-2,ir-3}.so "$pkg/"
cp build-demo/sim/storelib/package/libstorelibit.so "$pkg/enumerator/"
cp tests/fixtures/demo/host.scenario "$sim/"

echo "demo package folder: $pkg" >&2
cd "$pkg"
status=0
HOSTSIM_DIR="$sim" LD_PRELOAD="$root/build-demo/sim/host/libhostsim.so" ./ctrlpkg "${@:--i}" || status=$?
echo
echo "exit status: $status" >&2
for log in debug_inv.log debug_update.log baseutils.log; do
  [ -e "$pkg/$log" ] && echo "debug log: $pkg/$log" >&2
done
echo "storelib journal: $pkg/storelib.journal" >&2
echo "host journal: $sim/host.journal" >&2
exit "$status"
