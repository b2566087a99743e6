#!/usr/bin/env bash
# The real program on a virtual display (Xvfb), driven with xdotool as a user would:
#   colours   - a button face, a list face and a frame's inside are the laid-out colours;
#   double_click_update - a double click on "Update existing master data file" updates once,
#               so the backup holds the master data file as it was;
#   exit_during_extract - a click on Exit while Extract runs does not close the window,
#               neither then nor when Extract has ended.
#
#   window_on_display_test.sh TARVIK_EXECUTABLE CASE
set -euo pipefail

tarvik="$1"
case_name="$2"
work="$(mktemp -d)"
cleanup() {
  [ -n "${tool_pid:-}" ] && kill "$tool_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($case_name): $*" >&2
  exit 1
}

caption=" Tarvik data files extractor and inserter v.0.9.1 - Wendlemar"
# Places on the window, in pixels, for the short progress layout of a first start.
button_row_middle=318
extract_middle=64
insert_middle=184
exit_middle=424

# The program directory: the executable and its window module, the tree beside them.
program="$work/program"
mkdir -p "$program" "$work/config/Wendlemar" "$work/masters"
cp "$tarvik" "$(dirname "$tarvik")/tarvik-window.so" "$program/"
master="$work/masters/QUEEN.1C"

# A master data file shaped like the game's: 7,700 records, about 54 MB.
make_master() {
  python3 - "$master" <<'PY'
import struct, sys
types = ["SB", "JAS", "DAT", "BBK", "ACT", "PCX", "CUT", "LZ", "MSK", "SAM"]
count = 7700
sizes = [(i * 7919) % 14000 + 4 for i in range(count)]
names = [("F%05d.%s" % (i, types[i % len(types)])).encode() for i in range(count)]
offset = 15 + 21 * count
table = b""
for name, size in zip(names, sizes):
    table += name.ljust(12, b"\0") + b"\x01" + struct.pack(">II", offset, size)
    offset += size
with open(sys.argv[1], "wb") as out:
    out.write(b"QTBL" + bytes(9) + struct.pack(">H", count) + table)
    for i, size in enumerate(sizes):
        out.write(bytes([i % 251]) * size)
PY
}

settings() {
  printf '[General]\n' >"$work/config/Wendlemar/Tarvik.conf"
  printf '%s\n' "$@" >>"$work/config/Wendlemar/Tarvik.conf"
}

start_display() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 800x600x24 -dpi 96 -nolisten tcp >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || fail "Xvfb did not start"
  export DISPLAY=":$(head -n1 "$work/display")"
}

start_window() {
  XDG_CONFIG_HOME="$work/config" HOME="$work" QT_QPA_PLATFORM=xcb "$program/tarvik" \
    >"$work/tarvik.log" 2>&1 &
  tool_pid=$!
  for _ in $(seq 100); do
    window="$(xdotool search --name "^${caption}\$" 2>/dev/null | head -n1 || true)"
    [ -n "$window" ] && break
    sleep 0.1
  done
  [ -n "$window" ] || fail "the window did not open"
  sleep 1  # the first paint
}

click() {  # X Y [REPEAT]
  xdotool mousemove --window "$window" "$1" "$2" click --repeat "${3:-1}" --delay 40 1
}

# Waits until `condition` holds, up to 60 seconds.
wait_for() {
  for _ in $(seq 600); do eval "$1" && return 0; sleep 0.1; done
  fail "waited in vain for: $1"
}

pixel() {  # X Y of the window's picture
  convert "$work/window.png" -format "%[hex:p{$1,$2}]" info:
}

case_colours() {
  start_window
  xwd -silent -id "$window" | convert xwd:- "$work/window.png"
  [ -n "${KEEP_PICTURE:-}" ] && cp "$work/window.png" "$KEEP_PICTURE"
  local checks=(
    "button face:8:303:C0C0FF"
    "list face:179:137:C0C0FF"
    "frame inside:14:245:8080FF"
    "window:5:200:8080FF"
  )
  for check in "${checks[@]}"; do
    IFS=: read -r what x y expected <<<"$check"
    got="$(pixel "$x" "$y")"
    [ "$got" = "$expected" ] || fail "$what at $x,$y is #$got, not #$expected"
  done
}

case_double_click_update() {
  make_master
  "$program/tarvik" extract "$master" --tree "$program" >/dev/null
  cp "$master" "$work/original"
  printf 'edited' >"$program/SB/F00000.SB"
  settings "Last%20directory=$work/masters" "Last%20filename=QUEEN.1C" \
    "Update%20existing%20master%20data%20file=1" "Backup=1"
  start_window
  click "$insert_middle" "$button_row_middle" 2
  wait_for '[ -e "$master.BAK" ] && [ ! -e "$master.TEMP" ]'
  sleep 3  # a second update, if one came, would have replaced the backup by now
  [ ! -e "$master.TEMP" ] || fail "a second update is still running"
  cmp -s "$master.BAK" "$work/original" || fail "the backup is not the master as it was"
  cmp -s "$master" "$work/original" && fail "the master data file was not updated"
  return 0
}

case_exit_during_extract() {
  make_master
  settings "Last%20directory=$work/masters" "Last%20filename=QUEEN.1C"
  start_window
  click "$extract_middle" "$button_row_middle"
  click "$exit_middle" "$button_row_middle"
  wait_for '[ "$(find "$program" -type f | wc -l)" -ge 7702 ]'
  sleep 3
  kill -0 "$tool_pid" 2>/dev/null || fail "the window closed"
  xdotool search --name "^${caption}\$" >/dev/null || fail "the window is gone"
  # It takes clicks again: Exit closes it now.
  click "$exit_middle" "$button_row_middle"
  wait_for '! kill -0 "$tool_pid" 2>/dev/null'
}

start_display
"case_$case_name"
echo "PASS ($case_name)"
