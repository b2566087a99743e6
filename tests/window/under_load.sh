#!/usr/bin/env bash
# The display tests with every core busy: a loop that spins per core (niced not at all) for as
# long as the rounds take, and ROUNDS rounds of every window_on_display case, JOBS cases at a
# time (each on a display of its own). Prints each failure and, at the end, how many rounds
# had one and how often each case failed; exits with 1 if any did. Not part of ctest: it loads
# the whole machine for minutes.
#
#   tests/window/under_load.sh [--rounds N] [--jobs J] [--script TEST_SCRIPT] [BUILD_DIR]
#
# BUILD_DIR is the tests build (default: build beside the sources); TEST_SCRIPT the display
# tests' script to run (default: window_on_display_test.sh beside this one).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
rounds=10
jobs=4
script="$here/window_on_display_test.sh"
build="$here/../../build"
while [ $# -gt 0 ]; do
  case "$1" in
    --rounds) rounds="$2"; shift 2 ;;
    --jobs) jobs="$2"; shift 2 ;;
    --script) script="$2"; shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
build="$(cd "$build" && pwd)"
tarvik="$build/src/tarvik"
selections="$build/tests/window/selection_tool"
[ -x "$tarvik" ] || tarvik="$(find "$build" -name tarvik -type f -perm -u+x -print -quit)"
[ -x "$tarvik" ] && [ -x "$selections" ] || { echo "no tarvik or selection_tool in $build" >&2; exit 2; }
# The cases, as the build's tests name them.
mapfile -t cases < <(ctest --test-dir "$build" -N -R '^window_on_display_' |
  sed -n 's/.*Test *#[0-9]*: window_on_display_//p')
[ "${#cases[@]}" -gt 0 ] || { echo "no window_on_display tests in $build" >&2; exit 2; }

logs="$(mktemp -d)"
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
    bash "$script" "$tarvik" "$selections" "$name" >"$logs/$name.log" 2>&1 &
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
