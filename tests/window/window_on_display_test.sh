#!/usr/bin/env bash
# The real program on a virtual display (Xvfb), driven with xdotool as a user would:
#   colours   - a button face, a list face and a frame's inside are the laid-out colours;
#   double_click_update - a double click on "Update existing master data file" updates once,
#               so the backup holds the master data file as it was;
#   exit_during_extract - a click on Exit while Extract runs does not close the window,
#               neither then nor when Extract has ended;
#   double_click_quick_update - the same double click, its clicks 0.15 s apart, on a master
#               so small that the update has ended before the second click: still one update;
#   focus_shows - the Browse button and the three lists look otherwise with the focus than
#               without it, marked in the layout's colours;
#   enter_and_space - Enter, Enter of the keypad and Space press the focused button;
#   dialog_leaves_nothing - a file name typed into the file dialog and taken with Enter
#               leaves no completion pop-up over the window: the next click on Help shows Help;
#   changed_files_no - No in the overwrite question says in the status line that nothing was
#               extracted because files of the tree were changed;
#   exit_ends_promptly - the process ends within a second of a click on Exit (from the click to
#               the end of the process): on a fresh start,
#               and with text of the file name box selected while the desktop's clipboard
#               manager is slow to answer;
#   exit_hands_over_copy - text copied from the file name box is still offered to the
#               clipboard manager when the window exits.
#
#   window_on_display_test.sh TARVIK_EXECUTABLE SELECTION_TOOL CASE
set -euo pipefail

tarvik="$1"
selections="$2"
case_name="$3"
work="$(mktemp -d)"
cleanup() {
  [ -n "${tool_pid:-}" ] && kill "$tool_pid" 2>/dev/null || true
  [ -n "${manager_pid:-}" ] && kill "$manager_pid" 2>/dev/null || true
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAIL ($case_name): $*" >&2
  [ -n "${xvfb_pid:-}" ] && ! kill -0 "$xvfb_pid" 2>/dev/null && echo "the display $DISPLAY (Xvfb) has ended" >&2
  # What the display and the program said, if anything.
  for log in xvfb tarvik manager; do
    [ -s "$work/$log.log" ] && echo "$log said: $(tail -n 5 "$work/$log.log")" >&2
  done
  # KEEP_PICTURES names a folder to keep the case's screenshots in, to see what failed.
  [ -n "${KEEP_PICTURES:-}" ] && [ -n "${window:-}" ] && shoot "$work/failed.png" 2>/dev/null
  [ -n "${KEEP_PICTURES:-}" ] && cp "$work"/*.png "$KEEP_PICTURES/" 2>/dev/null
  exit 1
}

caption=" Tarvik data files extractor and inserter v.0.9.1 - Wendlemar"
# Places on the window, in pixels, for the short progress layout of a first start.
button_row_middle=318
extract_middle=64
insert_middle=184
help_middle=280
exit_middle=424
# The file name box: a place on the beginning of its text.
file_name_y=267
file_name_text_x=50
# Regions of the window, WxH+X+Y: the top band where Help shows, the
# buttons Extract and Update, the status line.
top_band=305x92+144+12
button_row=235x40+4+298
status_line=425x13+8+338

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

# Every wait is for a state (a window shown, a file written, a process gone).
source "$(dirname "${BASH_SOURCE[0]}")/wait_for.sh"

# Xvfb picks a free display number and tells it. Without -noreset it starts afresh whenever its
# last client goes (the program between two starts, or a probe), and a client that comes
# meanwhile, as on a loaded machine, is turned away.
start_display() {
  exec 3>"$work/display"
  Xvfb -displayfd 3 -screen 0 800x600x24 -dpi 96 -nolisten tcp -noreset >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  wait_for '[ -s "$work/display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null' "Xvfb did not start"
  [ -s "$work/display" ] || fail "Xvfb ended before it named its display: $(cat "$work/xvfb.log")"
  exec 3>&-
  export DISPLAY=":$(head -n1 "$work/display")"
  wait_for 'xdotool getdisplaygeometry >/dev/null 2>&1' "the display :${DISPLAY#:} does not answer"
}

start_window() {
  XDG_CONFIG_HOME="$work/config" HOME="$work" QT_QPA_PLATFORM=xcb "$program/tarvik" \
    >"$work/tarvik.log" 2>&1 &
  tool_pid=$!
  window=
  wait_for 'window_shown || { ! kill -0 "$tool_pid" 2>/dev/null &&
              fail "the program ended before its window opened: $(cat "$work/tarvik.log")"; }' \
    "the window did not open"
  # Mapped is not yet drawn: the first paint has come when the window's face shows its colour
  # where no control lies, the same in two pictures one after the other.
  wait_for 'painted' "the window was not drawn"
  cp "$work/painted.png" "$work/started.png"
}

# Whether this process's window is on the screen (mapped); sets `window`.
window_shown() {
  window="$(xdotool search --all --onlyvisible --pid "$tool_pid" --name "^${caption}\$" 2>/dev/null |
    head -n1 || true)"
  [ -n "$window" ]
}

painted() {
  shoot "$work/painted.png"
  [ "$(pixel 5 200 "$work/painted.png")" = 8080FF ] || return 1
  [ -e "$work/painted_before.png" ] &&
    [ "$(whole "$work/painted.png")" = "$(whole "$work/painted_before.png")" ] &&
    return 0
  mv "$work/painted.png" "$work/painted_before.png"
  return 1
}

# The window has handled every click and key given so far and takes input again (while a
# command runs it drops them): a click on Help, given again each second, shows the Help text
# where the logo stood.
wait_until_idle() {
  local logo
  logo="$(region "$work/started.png" "$top_band")"
  wait_for 'click "$help_middle" "$button_row_middle" && help_shows_within_a_second "$logo"' \
    "the window did not take a click again"
}

help_shows_within_a_second() {  # LOGO_REGION
  for _ in $(seq 10); do
    shoot "$work/idle.png"
    [ "$(region "$work/idle.png" "$top_band")" != "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

# The window takes the keyboard's focus, as after a click on its caption.
# Clicks and keys given after it reach the window after its focus (X keeps their order).
focus_window() {
  xdotool windowfocus --sync "$window"
}

click() {  # X Y [REPEAT]
  xdotool mousemove --window "$window" "$1" "$2" click --repeat "${3:-1}" --delay 40 1
  clicked_at=$EPOCHREALTIME
}

# A click on a command's button within the platform's double-click interval (400 ms) of the
# one before on it ends a double click, which starts no command: a second click on it waits
# until the interval since the last click (`clicked_at`) has passed.
wait_past_double_click() {
  local since="${clicked_at/./}"
  wait_for '[ $((${EPOCHREALTIME/./} - since)) -gt 400000 ]'
}

pixel() {  # X Y [PICTURE] of the window's picture
  convert "${3:-$work/window.png}" -format "%[hex:p{$1,$2}]" info:
}

shoot() {  # PICTURE: the window as it is on the screen
  xwd -silent -id "$window" | convert xwd:- "$1"
}

# The pixels of a picture, as a checksum.
whole() {  # PICTURE
  convert "$1" rgb:- | md5sum
}

# The pixels of a region, WxH+X+Y, of a picture, as a checksum.
region() {  # PICTURE GEOMETRY
  convert "$1" -crop "$2" +repage rgb:- | md5sum
}

# A master data file of two small records, which every command handles in a moment.
make_small_master() {
  python3 - "$1" <<'PY'
import struct, sys
records = [(b"QUEEN.JAS", b"jas data" * 4), (b"F00001.SB", b"sb" * 50)]
offset = 15 + 21 * len(records)
table = b""
for name, data in records:
    table += name.ljust(12, b"\0") + b"\x01" + struct.pack(">II", offset, len(data))
    offset += len(data)
with open(sys.argv[1], "wb") as out:
    out.write(b"QTBL" + bytes(9) + struct.pack(">H", len(records)) + table)
    for _, data in records:
        out.write(data)
PY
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
  # A second update, had the second click started one, would have run by the time the window
  # takes clicks again, and replaced the backup.
  wait_until_idle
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
  # Extract has ended once the window takes clicks again; an Exit kept for later would have
  # closed it by then.
  wait_until_idle
  kill -0 "$tool_pid" 2>/dev/null || fail "the window closed"
  xdotool search --name "^${caption}\$" >/dev/null || fail "the window is gone"
  # It takes clicks again: Exit closes it now.
  wait_past_double_click
  click "$exit_middle" "$button_row_middle"
  wait_for '! kill -0 "$tool_pid" 2>/dev/null'
}

case_double_click_quick_update() {
  make_small_master "$master"
  "$program/tarvik" extract "$master" --tree "$program" >/dev/null
  cp "$master" "$work/original"
  printf 'edited' >"$program/SB/F00001.SB"
  settings "Last%20directory=$work/masters" "Last%20filename=QUEEN.1C" \
    "Update%20existing%20master%20data%20file=1" "Backup=1"
  start_window
  # Inside the platform's double-click interval (400 ms) with room for a loaded machine, whose
  # display may stamp the second click later than xdotool sent it, yet after the update ends.
  xdotool mousemove --window "$window" "$insert_middle" "$button_row_middle" \
    click --repeat 2 --delay 150 1
  wait_for '[ -e "$master.BAK" ] && [ ! -e "$master.TEMP" ]'
  wait_until_idle
  [ ! -e "$master.TEMP" ] || fail "a second update is still running"
  cmp -s "$master.BAK" "$work/original" || fail "the backup is not the master as it was"
  cmp -s "$master" "$work/original" && fail "the master data file was not updated"
  return 0
}

case_focus_shows() {
  start_window
  focus_window
  # The focus starts on Browse; each Tab moves it on along the tab order. Each picture is
  # taken once the window has drawn the focus where it went: Browse without its mark after
  # the first Tab, the mark of the list that has it after the others.
  local drawn=(
    '[ "$(pixel 7 259 "$work/focus0.png")" = 000000 ]'
    '[ "$(region "$work/focus1.png" 23x20+4+257)" != "$(region "$work/focus0.png" 23x20+4+257)" ]'
    '[ "$(pixel 120 127 "$work/focus2.png")" = 000080 ]'
    '[ "$(pixel 120 151 "$work/focus3.png")" = 000080 ]'
    '[ "$(pixel 120 174 "$work/focus4.png")" = 000080 ]'
  )
  local pictures=()
  for step in 0 1 2 3 4; do
    [ "$step" -gt 0 ] && xdotool key Tab
    pictures+=("$work/focus$step.png")
    wait_for "shoot ${pictures[$step]} && ${drawn[$step]}" "the focus was not drawn after $step Tabs"
  done
  # Control : picture with its focus : picture without : its region : a pixel of the mark
  # and its colour.
  local rows=(
    "Browse:0:1:23x20+4+257:7:259:000000"
    "Platform list:2:1:128x21+89+126:120:127:000080"
    "Language list:3:2:128x21+89+150:120:151:000080"
    "Version list:4:3:128x21+89+173:120:174:000080"
  )
  for row in "${rows[@]}"; do
    IFS=: read -r what with without geometry x y colour <<<"$row"
    [ "$(region "${pictures[$with]}" "$geometry")" != "$(region "${pictures[$without]}" "$geometry")" ] ||
      fail "$what looks the same with the focus as without it"
    got="$(pixel "$x" "$y" "${pictures[$with]}")"
    [ "$got" = "$colour" ] || fail "$what with the focus is #$got at $x,$y, not #$colour"
  done
}

case_enter_and_space() {
  make_small_master "$master"
  settings "Last%20directory=$work/masters" "Last%20filename=QUEEN.1C"
  # Key : Shift+Tabs from Browse to the button : what the press does.
  local rows=(
    "Return:1:exits"
    "KP_Enter:1:exits"
    "space:1:exits"
    "Return:5:extracts"
  )
  for row in "${rows[@]}"; do
    IFS=: read -r key back what <<<"$row"
    rm -rf "${program:?}/JAS" "$program/SB"
    start_window
    focus_window
    for _ in $(seq "$back"); do xdotool key shift+Tab; done
    xdotool key "$key"
    case "$what" in
      exits) wait_for '! kill -0 "$tool_pid" 2>/dev/null' ;;
      extracts)
        wait_for '[ -e "$program/SB/F00001.SB" ]'
        kill "$tool_pid"
        wait "$tool_pid" 2>/dev/null || true
        ;;
    esac
    tool_pid=
  done
}

case_dialog_leaves_nothing() {
  master="$work/masters/queen.1c"
  make_small_master "$master"
  settings "Last%20directory=$work/masters"
  start_window
  shoot "$work/before.png"
  click 15 267  # Browse
  local dialog=
  wait_for 'dialog="$(xdotool search --all --onlyvisible --pid "$tool_pid" --name "^Select ScummVM master data file\$" 2>/dev/null | head -n1)"; [ -n "$dialog" ] && [ "$(xdotool getwindowfocus)" = "$dialog" ]' \
    "no file dialog with the keyboard's focus"
  local shown
  shown="$(xdotool search --all --onlyvisible --pid "$tool_pid" "" 2>/dev/null | wc -l)"
  xdotool type --delay 60 queen.1c
  # The completion pop-up has opened over the dialog.
  wait_for '[ "$(xdotool search --all --onlyvisible --pid "$tool_pid" "" 2>/dev/null | wc -l)" -gt "$shown" ]' \
    "no completion pop-up for the typed name"
  xdotool key Return
  wait_for '! xdotool search --all --onlyvisible --pid "$tool_pid" --name "^Select ScummVM master data file\$" >/dev/null 2>&1' \
    "the file dialog stays"
  click "$help_middle" "$button_row_middle"
  # The Help text stands where the logo stood; Extract and Update are as they were.
  wait_for 'shoot "$work/after.png" && [ "$(region "$work/before.png" "$top_band")" != "$(region "$work/after.png" "$top_band")" ]' \
    "Help does not show: the click went elsewhere"
  # The buttons as they were, once the click's own drawing (pressed, then let go) has settled
  # on a loaded machine; a pop-up left over them never settles so.
  wait_for 'shoot "$work/after.png" && [ "$(region "$work/before.png" "$button_row")" = "$(region "$work/after.png" "$button_row")" ]' \
    "something covers the buttons"
}

# Whether the question titled Warning is on the screen with the keyboard's focus, where a key
# given now goes.
question_has_focus() {
  local question
  question="$(xdotool search --all --onlyvisible --pid "$tool_pid" --name "^Warning\$" 2>/dev/null |
    head -n1)"
  [ -n "$question" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$question" ]
}

case_changed_files_no() {
  make_small_master "$master"
  "$program/tarvik" extract "$master" --tree "$program" >/dev/null
  printf 'edited' >"$program/SB/F00001.SB"
  settings "Last%20directory=$work/masters" "Last%20filename=QUEEN.1C"
  start_window
  local kept
  # A first extraction, told Yes, overwrites the change; the second, told No, keeps it.
  click "$extract_middle" "$button_row_middle"
  wait_for 'question_has_focus' "no question titled Warning with the keyboard's focus"
  xdotool key Return
  wait_for '[ "$(cat "$program/SB/F00001.SB")" != edited ]'
  wait_until_idle
  shoot "$work/extracted.png"
  printf 'edited' >"$program/SB/F00001.SB"
  wait_past_double_click
  click "$extract_middle" "$button_row_middle"
  wait_for 'question_has_focus' "no question titled Warning with the keyboard's focus"
  xdotool key Escape
  wait_for '! xdotool search --name "^Warning\$" >/dev/null 2>&1'
  # The command ends as No is taken, with its word in the status line.
  wait_for 'shoot "$work/kept.png" && kept="$(region "$work/kept.png" "$status_line")" &&
            [ "$kept" != "$(region "$work/extracted.png" "$status_line")" ] &&
            [ "$kept" != "$(region "$work/started.png" "$status_line")" ]' \
    "the status line does not change from what it said after the extraction or at the start"
  [ "$(cat "$program/SB/F00001.SB")" = edited ] || fail "the changed file was overwritten"
  kept="$(region "$work/kept.png" "$status_line")"
  [ "$kept" != "$(region "$work/extracted.png" "$status_line")" ] ||
    fail "the status line still says that the files are extracted"
  [ "$kept" != "$(region "$work/started.png" "$status_line")" ] || fail "the status line is empty"
}

# A stand-in for the desktop's clipboard manager, which answers a request to take over the
# clipboard after MILLISECONDS, or never without them; it prints "handed over" for each.
start_clipboard_manager() {  # [MILLISECONDS]
  "$selections" manager "$@" >"$work/manager.log" 2>&1 &
  manager_pid=$!
  wait_for '"$selections" owned CLIPBOARD_MANAGER || { ! kill -0 "$manager_pid" 2>/dev/null &&
              fail "the clipboard manager ended: $(cat "$work/manager.log")"; }' \
    "the clipboard manager did not take its selection"
}

# Clicks Exit and sets `exit_took` to the milliseconds from the click (xdotool's return) to
# the process's end, which the shell sees as it comes; fails if it has not come within the
# limit.
click_exit_and_time_it() {
  sleep "$wait_limit" >/dev/null 2>&1 &
  local limit_pid=$! ended= start
  click "$exit_middle" "$button_row_middle"
  start=$EPOCHREALTIME
  wait -n -p ended "$tool_pid" "$limit_pid" || true
  exit_took=$(((${EPOCHREALTIME/./} - ${start/./}) / 1000))
  [ "$ended" = "$tool_pid" ] || fail "the process still runs $wait_limit s after Exit, after $what"
  kill "$limit_pid" 2>/dev/null || true
  wait "$limit_pid" 2>/dev/null || true
}

case_exit_ends_promptly() {
  # What is done before Exit : what it leaves.
  local rows=(
    "nothing:a fresh start"
    "select:a word of the file name selected with a double click, a clipboard manager slow to answer"
  )
  for row in "${rows[@]}"; do
    IFS=: read -r before what <<<"$row"
    if [ "$before" = select ]; then
      make_small_master "$master"
      settings "Last%20directory=$work/masters" "Last%20filename=QUEEN.1C"
      start_clipboard_manager
    fi
    start_window
    if [ "$before" = select ]; then
      click "$file_name_text_x" "$file_name_y" 2
      wait_for '"$selections" owned PRIMARY'
    fi
    click_exit_and_time_it
    echo "the process ended $exit_took ms after the click on Exit, after $what"
    [ "$exit_took" -le 1000 ] || fail "the process ended $exit_took ms after Exit, not within a second, after $what"
    tool_pid=
    if [ -n "${manager_pid:-}" ]; then
      kill "$manager_pid"
      wait "$manager_pid" 2>/dev/null || true
      manager_pid=
    fi
  done
}

case_exit_hands_over_copy() {
  make_small_master "$master"
  settings "Last%20directory=$work/masters" "Last%20filename=QUEEN.1C"
  start_clipboard_manager 0
  start_window
  click "$file_name_text_x" "$file_name_y"
  xdotool key ctrl+a ctrl+c
  wait_for '"$selections" owned CLIPBOARD'
  click "$exit_middle" "$button_row_middle"
  wait_for '! kill -0 "$tool_pid" 2>/dev/null'
  grep -qx "handed over" "$work/manager.log" ||
    fail "the copied text was not offered to the clipboard manager"
}

start_display
"case_$case_name"
echo "PASS ($case_name)"
