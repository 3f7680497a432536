#!/usr/bin/env bash
# Checks the README's manual run as a newcomer would paste it: copies the
# project's tracked files into a new temporary folder (as a fresh clone has
# them), takes the two command blocks of the section "Running `ctrlpkg` by
# hand" as they stand (the build, then the run), runs them there with a new
# empty home folder, and checks that -i and -u wrote well-formed documents and
# exited 0 on the simulated platform.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
clone="$tmp/clone"
home="$tmp/home"
mkdir -p "$clone" "$home"

fail() {
  echo "check-manual-run: $*" >&2
  for f in "$tmp"/*.log; do
    [ -e "$f" ] && { echo "--- $(basename "$f") (last lines):" >&2; tail -20 "$f" >&2; }
  done
  exit 1
}

# The tracked files as they are in the work tree (links kept as links).
git -C "$root" ls-files -z | (cd "$root" && while IFS= read -r -d '' f; do
  if [ -e "$f" ] || [ -L "$f" ]; then printf '%s\0' "$f"; fi
done) | tar -C "$root" --null -T - -cf - | tar -C "$clone" -xf -

# The fenced blocks of the section, in order, one file each.
awk -v dir="$tmp" '
  /^## / { insec = ($0 == "## Running `ctrlpkg` by hand"); next }
  insec && /^```/ { if (inblk) { inblk = 0 } else { inblk = 1; n++ } ; next }
  insec && inblk { print > (dir "/block" n ".sh") }
  END { print n > (dir "/blocks") }
' "$root/README.md"
[ "$(cat "$tmp/blocks")" = 2 ] ||
  fail "the section should hold two command blocks (build, run), not $(cat "$tmp/blocks")"

# A run block without the host double would act on this machine: never run one.
grep -q 'LD_PRELOAD=' "$tmp/block2.sh" || fail "the run block does not preload the host double"

# Each block runs as pasted into a new shell at the project root.
run_block() {
  (cd "$clone" && env HOME="$home" bash --noprofile --norc -s <"$tmp/$1.sh") >"$tmp/$1.log" 2>&1
}
run_block block1 || fail "the build block failed"
run_block block2 || true

pkg="$home/ctrlpkg-try/package"
host="$home/ctrlpkg-try/host"
for opt in i u; do
  grep -qx "ctrlpkg -$opt: exit status 0" "$tmp/block2.log" || fail "ctrlpkg -$opt did not exit 0"
done
for doc in inventory.xml:NXBInventory update.xml:NXBExecution; do
  file="$pkg/${doc%%:*}"
  [ -f "$file" ] || fail "no ${doc%%:*} was written"
  xmllint --noout "$file" 2>/dev/null || fail "${doc%%:*} is not well-formed"
  [ "$(xmllint --xpath "count(/${doc##*:}/Device)" "$file")" = 2 ] ||
    fail "${doc%%:*} does not report the two simulated controllers"
done
[ "$(xmllint --xpath 'count(//SPStatus[@result="true"])' "$pkg/update.xml")" = 2 ] ||
  fail "update.xml does not report both flashes as successful"
# The resets reached the double, not a real control device.
for a in 0 1; do
  grep -qx "mpt: hardreset /dev/mpt3ctl adapter=$a port=0 size=12 maxsize=0 -> 0" "$host/host.journal" ||
    fail "the host journal shows no reset of adapter $a"
done
echo "check-manual-run: the README's manual run built, and -i and -u exited 0 with well-formed documents"
