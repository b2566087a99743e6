#!/usr/bin/env bash
# The display tests with every core busy: a loop that spins per core (niced not at all) for as
# long as the rounds take, and ROUNDS rounds of every window_on_display case, JOBS cases at a
# time (each on a display of its own). Prints each failure and, at the end, how many rounds
# had one and how often each case failed; exits with 1 if any did. Not part of ctest: it loads
# the whole machine for minutes.
#
#   tests/window/under_load.sh [--rounds N] [--jobs J] [--script TEST_SCRIPT] [BUILD_DIR]
#   tests/window/under_load.sh --wine WINDOWS_BUILD [--rounds N] [--jobs J] [--script TEST_SCRIPT]
#
# BUILD_DIR is the tests build (default: build beside the sources); TEST_SCRIPT the display
# tests' script to run (default: window_on_display_test.sh beside this one). With --wine the
# cases are the Windows window's under Wine (windows_window_*), run as the Windows build's
# ctest runs them, TEST_SCRIPT in place of win32/window_under_wine_test.sh if given; each of the
# JOBS at a time has a copy of the tests' Wine prefix of its own, as a prefix's server keeps
# the display of the case that started it.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
rounds=10
jobs=4
script=""
build="$here/../../build"
wine_build=""
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --script) script="$(cd "$(dirname "$2")" && pwd)/$(basename "$2")"; shift 2 ;;
    --wine) wine_build="$(cd "$2" && pwd)"; shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
logs="$(mktemp -d)"

if [ -z "$wine_build" ]; then
  build="$(cd "$build" && pwd)"
  script="${script:-$here/window_on_display_test.sh}"
  tarvik="$build/src/tarvik"
  selections="$build/tests/window/selection_tool"
  [ -x "$tarvik" ] || tarvik="$(find "$build" -name tarvik -type f -perm -u+x -print -quit)"
  [ -x "$tarvik" ] && [ -x "$selections" ] || { echo "no tarvik or selection_tool in $build" >&2; exit 2; }
  # The cases, as the build's tests name them.
  mapfile -t cases < <(ctest --test-dir "$build" -N -R '^window_on_display_' |
    sed -n 's/.*Test *#[0-9]*: window_on_display_//p')
  [ "${#cases[@]}" -gt 0 ] || { echo "no window_on_display tests in $build" >&2; exit 2; }
  run_case() {  # CASE SLOT
    bash "$script" "$tarvik" "$selections" "$1"
  }
else
  # Each case's command as ctest has it: bash SCRIPT CASE TARVIK_EXE MAKE_MASTER PREFIX WINE
  # WINESERVER, one word a field.
  ctest --test-dir "$wine_build" --show-only=json-v1 -R '^windows_window_' | python3 -c '
import json, sys
for test in json.load(sys.stdin)["tests"]:
    if test["command"][1:2] and test["command"][1].endswith("window_under_wine_test.sh"):
        print("\t".join(test["command"]))' >"$logs/commands"
  mapfile -t cases < <(cut -f3 "$logs/commands")
  [ "${#cases[@]}" -gt 0 ] || { echo "no windows_window tests in $wine_build" >&2; exit 2; }
  prefix="$(cut -f6 "$logs/commands" | head -n1)"
  if [ ! -d "$prefix/drive_c" ]; then
    ctest --test-dir "$wine_build" -R '^windows_window_prefix$' >/dev/null ||
      { echo "the Wine prefix $prefix cannot be made" >&2; exit 2; }
  fi
  for slot in $(seq "$jobs"); do cp -a "$prefix" "$logs/prefix-$slot"; done
  run_case() {  # CASE SLOT
    local words
    IFS=$'\t' read -r -a words < <(awk -F'\t' -v name="$1" '$3 == name' "$logs/commands")
    [ -n "$script" ] && words[1]="$script"
    words[5]="$logs/prefix-$2"
    "${words[@]}"
  }
fi
spinners=()
stop() {
  for pid in "${spinners[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$logs"
}
trap stop EXIT
for _ in $(seq "$(nproc)"); do
  sh -c 'while :; do :; done' &
  spinners+=($!)
done
echo "${#spinners[@]} cores busy; $rounds rounds of ${#cases[@]} cases, $jobs at a time"

declare -A failures=()
failed_rounds=0
started=$SECONDS
for round in $(seq "$rounds"); do
  round_failed=0
  running=()
  for name in "${cases[@]}"; do
    run_case "$name" "$((${#running[@]} + 1))" >"$logs/$name.log" 2>&1 &
    running+=("$!:$name")
    if [ "${#running[@]}" -ge "$jobs" ] || [ "$name" = "${cases[-1]}" ]; then
      for entry in "${running[@]}"; do
        status=0
        wait "${entry%%:*}" || status=$?
        sed -n 's/^the process ended \([0-9]*\) ms after the click on Exit.*/\1/p' \
          "$logs/${entry#*:}.log" >>"$logs/exit_times"
        if [ "$status" -ne 0 ]; then
          case_failed="${entry#*:}"
          failures[$case_failed]=$((${failures[$case_failed]:-0} + 1))
          round_failed=1
          echo "round $round: $case_failed failed:"
          sed 's/^/    /' "$logs/$case_failed.log"
        fi
      done
      running=()
    fi
  done
  failed_rounds=$((failed_rounds + round_failed))
  echo "round $round done ($((SECONDS - started)) s)"
done
summary="$failed_rounds of $rounds rounds had a failure"
if [ "${#failures[@]}" -gt 0 ]; then
  summary+=" ("
  for name in "${!failures[@]}"; do summary+="$name ${failures[$name]}×, "; done
  summary="${summary%, })"
fi
echo "$summary"
if [ -s "$logs/exit_times" ]; then
  sort -n "$logs/exit_times" | awk '{ t[NR] = $1 } END {
    printf "Exit to the process'"'"'s end: %d times, median %d ms, longest %d ms\n", NR, t[int((NR + 1) / 2)], t[NR] }'
fi
[ "$failed_rounds" -eq 0 ]
