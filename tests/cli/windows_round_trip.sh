#!/usr/bin/env bash
# The Windows command line under Wine, on a master data file shaped like the game's own (made
# by bench/make_master): its extraction equals the Linux one byte for byte, an unchanged
# rebuild gives the master data file back byte for byte, and two updates keep the one before
# each as .BAK and the first original as .ORIG; extract -O writes the bytes Linux writes.
# Everything happens in a temporary folder of its own.
#
#   windows_round_trip.sh LINUX_TARVIK MAKE_MASTER TARVIK_EXE WINE-COMMAND...
set -euo pipefail
linux_tarvik="$1" make_master="$2" tarvik_exe="$3"
shift 3
wine=("$@")

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Wine shows the root of the Linux file system as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
windows_tarvik() { "${wine[@]}" "$tarvik_exe" "$@"; }
fail() { echo "FAILED: $*" >&2; exit 1; }

master="$work/QUEEN.1C"
"$make_master" --out "$master" --records 1500 --total 6000000 --seed 15 >/dev/null
cp "$master" "$work/original"

"$linux_tarvik" extract "$master" --tree "$work/linux-tree" 2>/dev/null
windows_tarvik extract "$(windows_path "$master")" --tree "$(windows_path "$work/windows-tree")" \
  2>/dev/null || fail "the extraction under Wine"
diff -r "$work/linux-tree" "$work/windows-tree" >/dev/null ||
  fail "the extraction under Wine differs from the Linux one"

windows_tarvik create "$(windows_path "$master")" --tree "$(windows_path "$work/windows-tree")" \
  2>/dev/null || fail "the rebuild under Wine"
cmp -s "$master.NEW" "$master" || fail "an unchanged rebuild is not the master data file"

edited="$(find "$work/windows-tree" -type f | sort | sed -n 1p)"
printf 'edited under Wine' >>"$edited"
windows_tarvik create "$(windows_path "$master")" --tree "$(windows_path "$work/windows-tree")" \
  --update 2>/dev/null || fail "the update under Wine"
cmp -s "$master.BAK" "$work/original" || fail "the update did not keep the old file as .BAK"
cmp -s "$master.ORIG" "$work/original" || fail "the first update did not keep the original as .ORIG"
cmp -s "$master" "$work/original" && fail "the update left the master data file unchanged"
cp "$master" "$work/first-update"

printf ' twice' >>"$edited"
windows_tarvik create "$(windows_path "$master")" --tree "$(windows_path "$work/windows-tree")" \
  --update 2>/dev/null || fail "the second update under Wine"
cmp -s "$master.BAK" "$work/first-update" || fail "the second update did not keep the first as .BAK"
cmp -s "$master.ORIG" "$work/original" || fail "the second update changed .ORIG"
"$linux_tarvik" extract "$master" --tree "$work/updated-tree" 2>/dev/null
diff -r "$work/windows-tree" "$work/updated-tree" >/dev/null ||
  fail "the updated master data file does not hold the edited tree"
# The packed bytes on stdout as they are: no line feed gains a carriage return.
"$linux_tarvik" extract -O "$work/original" >"$work/linux-bytes"
windows_tarvik extract -O "$(windows_path "$work/original")" >"$work/windows-bytes" 2>/dev/null ||
  fail "extract -O under Wine"
cmp -s "$work/linux-bytes" "$work/windows-bytes" ||
  fail "the bytes of extract -O under Wine differ from the Linux ones"
echo "round trip under Wine: extraction, unchanged rebuild, update and extract -O as on Linux"
