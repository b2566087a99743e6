#!/usr/bin/env bash
# The Windows command line under Wine with JOBS threads on a master data file of the game's
# real size and shape (made by bench/make_master: about 50 MB in 7,700 records, one folder of
# about 6,700 small speech files and the rest larger), against the Linux build on the same
# file: several extractions give the Linux tree byte for byte, an unchanged rebuild gives the
# master data file back, and after edits status, an update, diff with its partial tree and a
# partial update of that tree give what the Linux build gives. Everything happens in a
# temporary folder of its own.
#
#   windows_real_size.sh LINUX_TARVIK MAKE_MASTER TARVIK_EXE JOBS WINE-COMMAND...
set -euo pipefail
linux_tarvik="$1" make_master="$2" tarvik_exe="$3" jobs="$4"
shift 4
wine=("$@")
extractions=3

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Wine shows the root of the Linux file system as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
windows_tarvik() { "${wine[@]}" "$tarvik_exe" "$@"; }
fail() { echo "FAILED with $jobs jobs: $*" >&2; exit 1; }
# What a command printed on its standard output, with the line ends of Windows made Linux ones.
output_of() { "$@" | tr -d '\r'; }
# Fails unless the command exits with the given status.
expect_status() {
  local wanted="$1" status=0
  shift
  "$@" || status=$?
  [ "$status" -eq "$wanted" ] || fail "exit status $status, not $wanted: ${*:2}"
}

master="$work/QUEEN.1C"
"$make_master" --out "$master" --records 7700 --total 50000000 --speech-share 87 --seed 35 \
  >/dev/null
"$linux_tarvik" extract "$master" --tree "$work/linux-tree" --quiet

tree="$work/windows-tree"
for run in $(seq "$extractions"); do
  rm -rf "$tree"
  error="$(windows_tarvik extract "$(windows_path "$master")" --tree "$(windows_path "$tree")" \
    --jobs "$jobs" --quiet 2>&1)" || fail "extraction $run under Wine: $error"
  diff -r "$work/linux-tree" "$tree" >/dev/null ||
    fail "extraction $run under Wine differs from the Linux one"
done

windows_tarvik create "$(windows_path "$master")" --tree "$(windows_path "$tree")" \
  --jobs "$jobs" --quiet || fail "the rebuild under Wine"
cmp -s "$master.NEW" "$master" || fail "an unchanged rebuild is not the master data file"

# Edits: a small speech file, the largest file and one of the middle, each a little longer.
mapfile -t by_size < <(find "$tree" -type f -printf '%s %p\n' | sort -n | cut -d' ' -f2-)
edited=("${by_size[0]}" "${by_size[$((${#by_size[@]} / 2))]}" "${by_size[-1]}")
for file in "${edited[@]}"; do printf 'edited under Wine' >>"$file"; done

expect_status 1 output_of windows_tarvik status "$(windows_path "$master")" \
  --tree "$(windows_path "$tree")" >"$work/windows-status"
expect_status 1 "$linux_tarvik" status "$master" --tree "$tree" >"$work/linux-status"
cmp -s "$work/windows-status" "$work/linux-status" || fail "status differs from the Linux one"

for side in windows linux; do cp "$master" "$work/$side.1c"; done
windows_tarvik create "$(windows_path "$work/windows.1c")" --tree "$(windows_path "$tree")" \
  --update --jobs "$jobs" --quiet || fail "the update under Wine"
"$linux_tarvik" create "$work/linux.1c" --tree "$tree" --update --quiet
for file in 1c 1c.BAK 1c.ORIG; do
  cmp -s "$work/windows.$file" "$work/linux.$file" || fail "the update's .$file differs"
done

expect_status 1 output_of windows_tarvik diff "$(windows_path "$master")" \
  "$(windows_path "$work/windows.1c")" --extract "$(windows_path "$work/windows-mod")" \
  >"$work/windows-diff" 2>/dev/null
expect_status 1 "$linux_tarvik" diff "$master" "$work/linux.1c" --extract "$work/linux-mod" \
  >"$work/linux-diff" 2>/dev/null
cmp -s "$work/windows-diff" "$work/linux-diff" || fail "diff differs from the Linux one"
diff -r "$work/windows-mod" "$work/linux-mod" >/dev/null || fail "diff's partial tree differs"

cp "$master" "$work/partial.1c"
windows_tarvik create "$(windows_path "$work/partial.1c")" \
  --tree "$(windows_path "$work/windows-mod")" --partial --update --jobs "$jobs" --quiet ||
  fail "the partial update under Wine"
cmp -s "$work/partial.1c" "$work/windows.1c" ||
  fail "the partial update of diff's tree is not the updated master data file"
echo "real size under Wine with $jobs jobs: $extractions extractions, rebuild, status," \
  "update, diff and partial update as on Linux"
