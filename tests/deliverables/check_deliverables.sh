#!/usr/bin/env bash
# Usage: check_deliverables.sh <cmake> <build dir> <ctrlpkg> <libCtrlScan.so> <libCtrlFlash.so> <ELF32|ELF64>
set -uo pipefail
cmake_cmd="$1" build="$2" ctrlpkg="$3" scan="$4" flash="$5" elf_class="$6"
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# Mangled names of a few base-utility operations and of one result writer.
base_symbols=(_ZN7CLogger11GetInstanceEv _ZN14CPlatformLayer11GetPlatformEv _ZN11CDeviceInfoC1Ev)
writer_pattern='19CInventoryXMLWriter'

defined() { nm -D --defined-only "$1" | awk '{print $NF}'; }

# ctrlpkg exports the base utilities, writers included, and needs libxml2.
exported="$(defined "$ctrlpkg")"
for s in "${base_symbols[@]}"; do
  grep -qx "$s" <<<"$exported" || fail "ctrlpkg does not export $s"
done
grep -q "$writer_pattern" <<<"$exported" || fail "ctrlpkg does not export the inventory writer"
readelf -d "$ctrlpkg" | grep -q 'NEEDED.*\[libxml2\.so' || fail "ctrlpkg does not need libxml2"

for lib in "$scan" "$flash"; do
  name="$(basename "$lib")"
  dyn="$(readelf -d "$lib")"
  # Their references to libxml2 bind to the copy that ctrlpkg loaded.
  grep -q 'NEEDED.*libxml2' <<<"$dyn" && fail "$name names libxml2 as needed"
  # Their own copies must stay interposable by ctrlpkg's.
  grep -Eq '\(SYMBOLIC\)|FLAGS.*SYMBOLIC' <<<"$dyn" && fail "$name is linked with -Bsymbolic"
  carried="$(defined "$lib")"
  for s in "${base_symbols[@]}"; do
    grep -qx "$s" <<<"$carried" || fail "$name does not carry $s with default visibility"
  done
  grep -q "$writer_pattern" <<<"$carried" && fail "$name carries a result writer"
done

# Every deliverable is built for the build's x86 flavour.
machine="Advanced Micro Devices X86-64"
[ "$elf_class" = ELF32 ] && machine="Intel 80386"
for f in "$ctrlpkg" "$scan" "$flash"; do
  header="$(readelf -h "$f")"
  grep -Eq "Class:[[:space:]]+$elf_class\$" <<<"$header" || fail "$(basename "$f") is not $elf_class"
  grep -q "Machine:[[:space:]]*$machine" <<<"$header" || fail "$(basename "$f") is not built for $machine"
done

# The 32-bit build lists folders and opens files with the large-file calls:
# plain readdir fails on 64-bit inode numbers.
if [ "$elf_class" = ELF32 ]; then
  for f in "$ctrlpkg" "$scan" "$flash"; do
    undefined="$(nm -D --undefined-only "$f" | awk '{print $NF}' | sed 's/@.*//')"
    grep -qx readdir64 <<<"$undefined" || fail "$(basename "$f") does not list folders with readdir64"
    for call in readdir open stat fopen; do
      grep -qx "$call" <<<"$undefined" && fail "$(basename "$f") calls $call without large-file support"
    done
  done
fi

# The process-wide file names are constant data in every deliverable: no
# load or unload constructs or destroys the copy they all bind to.
for f in "$ctrlpkg" "$scan" "$flash"; do
  for s in strEnableLogFileName strBaseUtilsLogFileName; do
    grep -Eq " R $s\$" <<<"$(nm -D --defined-only "$f")" || fail "$(basename "$f") does not define $s as read-only data"
  done
done

# The plug-ins export their entries under the plain names.
grep -qx GetSelectiveInventory <<<"$(defined "$scan")" || fail "libCtrlScan.so does not export GetSelectiveInventory"
grep -qx UpdateDevice <<<"$(defined "$flash")" || fail "libCtrlFlash.so does not export UpdateDevice"

# The install lays out the package folder.
prefix="$(mktemp -d)"
trap 'rm -rf "$prefix"' EXIT
"$cmake_cmd" --install "$build" --prefix "$prefix" > /dev/null || fail "cmake --install failed"
for f in ctrlpkg libCtrlScan.so libCtrlFlash.so config.xml; do
  [ -f "$prefix/$f" ] || fail "the install does not lay out $f"
done
[ -x "$prefix/ctrlpkg" ] || fail "the installed ctrlpkg is not executable"

[ "$failures" -eq 0 ] && echo "deliverables as expected"
[ "$failures" -eq 0 ]
