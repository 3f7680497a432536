#!/usr/bin/env bash
# Checks that the demo asks for the build packages only: runs tools/demo.sh
# as a user without root on a machine where dpkg reports every package
# missing, with stub dpkg, dpkg-query, apt-get, sudo and id first on PATH
# (nothing is installed; the stubs only record their calls), and checks the
# calls, the inventory document and the exit status. The demo builds in
# build-demo/ as always; build/ is left alone.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
tmp="$(mktemp -d)"
trap 'rm -rf "$tmp"' EXIT
stubs="$tmp/bin"
calls="$tmp/calls"
mkdir -p "$stubs"
: >"$calls"

stub() {
  printf '#!/usr/bin/env bash\necho "%s $*" >>"%s"\n%s\n' "$1" "$calls" "$2" >"$stubs/$1"
  chmod +x "$stubs/$1"
}
# A fresh amd64 machine: no foreign architecture, no package installed.
stub dpkg 'case "${1:-}" in
  --print-architecture) echo amd64 ;;
  --print-foreign-architectures) ;;
  --add-architecture) ;;
  *) echo "dpkg-query: package '\''${2:-}'\'' is not installed" >&2; exit 1 ;;
esac'
stub dpkg-query 'echo "dpkg-query: no packages found" >&2; exit 1'
stub apt-get 'exit 0'
stub sudo 'exec "$@"'
stub id 'case "${1:-}" in -u) echo 1000 ;; *) echo "uid=1000(user) gid=1000(user)" ;; esac'

cache="$root/build/CMakeCache.txt"
before="$( [ -f "$cache" ] && sha256sum <"$cache" || echo none)"

status=0
PATH="$stubs:$PATH" bash "$root/tools/demo.sh" >"$tmp/out" 2>"$tmp/err" || status=$?
demo="$(sed -n 's|^demo package folder: \(/tmp/ctrlpkg-demo\.[^/]*\)/package$|\1|p' "$tmp/err")"
[ -n "$demo" ] && rm -rf "$demo"

fail() {
  echo "check-demo-setup: $*" >&2
  echo "--- calls:" >&2; cat "$calls" >&2
  echo "--- demo's standard error (last lines):" >&2; tail -20 "$tmp/err" >&2
  exit 1
}
[ "$status" -eq 0 ] || fail "the demo ended with status $status"
xmllint --noout "$tmp/out" 2>/dev/null || fail "the demo's document is not well-formed"
xmllint --xpath 'count(/NXBInventory/Device)' "$tmp/out" | grep -qx 2 ||
  fail "the demo's document is not an inventory of the two simulated controllers"
grep -q '^dpkg --add-architecture' "$calls" && fail "the demo added an architecture"
grep -q '^apt-get' "$calls" || fail "apt-get was never asked: the stubs were not used"
# Every apt-get call goes through sudo, and asks for the build packages only.
grep '^apt-get' "$calls" | sort -u >"$tmp/apt"
printf '%s\n' 'apt-get install -y cmake ninja-build g++ binutils libxml2-dev:amd64' \
  'apt-get update' | sort >"$tmp/apt.expected"
diff -u "$tmp/apt.expected" "$tmp/apt" >&2 || fail "apt-get was asked for other packages than the build packages"
[ "$(grep -c '^sudo apt-get' "$calls")" -eq "$(grep -c '^apt-get' "$calls")" ] ||
  fail "apt-get was called without sudo"
for p in i386 g++-multilib qemu-user valgrind libc6-dbg clang libclang-rt-14-dev libgtest-dev \
         libgmock-dev; do
  grep -v '^dpkg -s' "$calls" | grep -qF -- "$p" && fail "the demo asked for $p"
done
grep -qE '^(GTest_DIR|GTEST_|GMock|GMOCK_)' "$root/build-demo/CMakeCache.txt" &&
  fail "the demo's configure looked for GoogleTest"
after="$( [ -f "$cache" ] && sha256sum <"$cache" || echo none)"
[ "$before" = "$after" ] || fail "the demo changed build/"
echo "check-demo-setup: the demo asked apt-get only for the build packages and printed its document"
