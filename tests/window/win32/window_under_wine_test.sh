#!/usr/bin/env bash
# The Windows window under Wine on a virtual display with a window manager (openbox), driven by
# xdotool as a user would: what it shows on the screen (title, size, colours, focus), its keys,
# the questions and the Open dialog, and the values it leaves in the registry. Everything
# happens in a temporary folder and in a Wine prefix of the window's tests, whose server runs
# for this case alone (a Wine server keeps the display it was started with); the window's key
# there is removed before and after. Every wait is for a state (the window mapped and drawn, a
# control enabled again, a file written, a question shown or gone, a process ended) and gives
# it a minute, so that a machine busy with other work passes as an idle one does.
#
#   window_under_wine_test.sh CASE TARVIK_EXE MAKE_MASTER WINE_PREFIX WINE WINESERVER
set -euo pipefail
case_name="$1" tarvik_exe="$2" make_master="$3" prefix="$4" wine_program="$5" wineserver="$6"
export WINEPREFIX="$prefix" WINEDEBUG=-all LC_ALL=C.UTF-8
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
wine=("$wine_program")

work="$(mktemp -d)"
key='HKCU\Software\Wendlemar\Tarvik'
window_pid=""
cleanup() {
  [ -n "$window_pid" ] && kill "$window_pid" 2>/dev/null
  if [ -n "${DISPLAY:-}" ]; then
    timeout 60 "${wine[@]}" reg delete "$key" /f >/dev/null 2>&1 || true
    timeout 60 "${wine[@]}" reg delete 'HKCU\Control Panel\Desktop' /v LogPixels /f >/dev/null 2>&1 ||
      true
  fi
  "$wineserver" -k 2>/dev/null || true
  timeout 60 "$wineserver" -w 2>/dev/null || true
  [ -n "${openbox_pid:-}" ] && kill "$openbox_pid" 2>/dev/null
  [ -n "${xvfb_pid:-}" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  # KEEP_PICTURES names a folder to keep the case's screenshots in, to see what failed.
  [ -n "${KEEP_PICTURES:-}" ] && cp "$work"/*.png "$KEEP_PICTURES/" 2>/dev/null
  exit 1
}

source "$(dirname "${BASH_SOURCE[0]}")/../wait_for.sh"

# Wine shows the root of the Linux file system as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Debian's Wine draws its own faces (MS Sans Serif among them) only from the prefix's fonts.
mkdir -p "$prefix/drive_c/windows/Fonts"
cp -n /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true

# A server of the prefix started before, with another display or none, would keep it.
"$wineserver" -k 2>/dev/null || true
timeout 60 "$wineserver" -w 2>/dev/null || true

# A display of its own: Xvfb picks a free number and tells it. Without -noreset it would start
# afresh whenever its last client goes, and turn away one that comes meanwhile.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
wait_for '[ -s "$work/display" ] || ! kill -0 "$xvfb_pid" 2>/dev/null' "Xvfb did not start"
[ -s "$work/display" ] || fail "Xvfb ended before it named its display"
export DISPLAY=":$(head -n1 "$work/display")"
wait_for 'xdotool getdisplaygeometry >/dev/null 2>&1' "the display $DISPLAY does not answer"
openbox >/dev/null 2>&1 &
openbox_pid=$!
# The window manager runs once it names its check window on the root.
wait_for '[[ "$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null)" == *"window id"* ]]' \
  "openbox did not take the display"

"${wine[@]}" reg delete "$key" /f >/dev/null 2>&1 || true
dpi=96
if [ "$case_name" = dpi_144 ]; then
  dpi=144
  "${wine[@]}" reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 144 /f >/dev/null
fi

# The program and its tree folder beside it; a master data file with a few records.
mkdir -p "$work/app"
cp "$tarvik_exe" "$work/app/tarvik.exe"
# The double click on Update gets one large enough for its second click to come while the
# update of the first still runs; the quick one, one so small that it has ended by then.
records=40
size=(--records "$records" --total 200000)
if [ "$case_name" = double_click_update ]; then
  records=3000
  size=(--records "$records" --total 30000000)
fi
"$make_master" --out "$work/QUEEN.1C" "${size[@]}" --seed 36 >/dev/null
master="$(windows_path "$work/QUEEN.1C")"

title=" Tarvik data files extractor and inserter v.0.9.1 - Wendlemar"
# The window writes its controls' places and whether each caption fits into a log.
export TARVIK_WINDOW_LAYOUT_LOG="$(windows_path "$work/layout.log")"
(cd "$work/app" && exec "${wine[@]}" "$work/app/tarvik.exe" >"$work/out.txt" 2>&1) &
window_pid=$!
window=""

# The client area's place on the screen: openbox's frame lies around it, and xwininfo gives
# the absolute position of the client window itself.
geometry() { xwininfo -id "$window"; }
place_window() {
  local info
  info="$(geometry)"
  left="$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")"
  top="$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")"
  width="$(sed -n 's/.*Width: *//p' <<<"$info")"
  height="$(sed -n 's/.*Height: *//p' <<<"$info")"
}

# A point of the client area in twips, at the window's scale, as screen pixels.
pixel() { echo $(((($1 * dpi + 720) / 1440))); }
click() { xdotool mousemove $((left + $(pixel "$1"))) $((top + $(pixel "$2"))) click 1; }
shot() { import -window root "$work/$1.png"; }
# The colour at a point of the client area in twips, as RRGGBB.
colour_at() {
  convert "$work/$1.png" -crop "1x1+$((left + $(pixel "$2")))+$((top + $(pixel "$3")))" \
    -depth 8 txt:- | sed -n 's/.*#\([0-9A-F]\{6\}\).*/\1/p'
}
# A part of the client area in twips, as the bytes of its pixels.
region() {
  convert "$work/$1.png" -crop "$(pixel "$4")x$(pixel "$5")+$((left + $(pixel "$2")))+$((top + $(pixel "$3")))" \
    -depth 8 rgb:- | md5sum
}
registry_value() {
  "${wine[@]}" reg query "$key" /v "$1" 2>/dev/null | tr -d '\r' | sed -n "s/^ *$1 *REG_SZ *//p"
}

# Whether the window is mapped, at its place, and drawn: the form's colour where no control
# lies, and the client area the same in two pictures one after the other (openbox places the
# window after it is mapped, and the controls are drawn after the form).
window_shown() {
  window="$(xdotool search --onlyvisible --name "^${title}\$" 2>/dev/null | head -n1 || true)"
  [ -n "$window" ] && place_window
}
drawn() {
  place_window
  shot drawn
  [ "$(colour_at drawn 3480 3000)" = 8080FF ] || return 1
  local now
  now="$(region drawn 0 0 $((width * 1440 / dpi)) $((height * 1440 / dpi)))"
  [ "$now" = "${drawn_before:-}" ] && return 0
  drawn_before="$now"
  return 1
}

# The row of buttons, lower in the tall layout.
button_top=4470
[ "$case_name" = settings_in_registry ] && button_top=4710
# Whether the window takes input: a command running disables its buttons, whose captions are
# drawn grey then; Exit's (the part within its edge and focus frame) is black again once the
# command has ended and the window took back its input.
takes_input() {
  shot enabled
  [ "$(convert "$work/enabled.png" -crop "$(pixel 930)x$(pixel 440)+$((left + $(pixel 5900)))+$((top + $(pixel $((button_top + 80)))))" \
    -depth 8 txt:- | grep -c '#000000')" -gt 0 ]
}
# The window has handled every click given so far and takes input again: a click on Help,
# given again each second while a command runs and drops it, shows the Help text where the
# picture stood. (It moves the focus onto Help.)
wait_until_idle() {
  local picture
  picture="$(region start 2160 180 4560 1380)"
  wait_for 'click 4200 $((button_top + 300)) && help_shown_within_a_second "$picture"' \
    "the window did not take a click again"
}
help_shown_within_a_second() {  # PICTURE_REGION
  for _ in $(seq 10); do
    shot idle
    [ "$(region idle 2160 180 4560 1380)" != "$1" ] && return 0
    sleep 0.1
  done
  return 1
}

wait_for 'window_shown' "no window titled \"$title\" ($(cat "$work/out.txt"))"
wait_for 'drawn' "the window was not drawn"
cp "$work/drawn.png" "$work/start.png"

# Whether the window titled TITLE is on the screen with the keyboard's focus, where a key given
# now goes.
has_focus() {  # TITLE
  local shown
  shown="$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -n1)"
  [ -n "$shown" ] && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$shown" ]
}
question_has_focus() { has_focus Warning; }

case "$case_name" in
  opens)
    [ "$width" = 466 ] && [ "$height" = 351 ] || fail "the client area is ${width}x$height, not 466x351"
    wait_for '[ -s "$work/layout.log" ]' "the window wrote no layout log"
    [ "$(wc -l <"$work/layout.log")" -eq 33 ] || fail "the layout log has not the 33 controls"
    ! grep overflows "$work/layout.log" || fail "captions do not fit their controls"
    grep -qx 'exit_button 388 298 73 40 fits' "$work/layout.log" || fail "Exit is not where the table puts it"
    # The form, a button's face, the file-name box and a list's face in their colours.
    for point in "form 3480 3000 8080FF" "button 5880 4500 C0C0FF" "box 5000 3900 C0C0FF" \
                 "list 1400 1950 C0C0FF"; do
      read -r what x y expected <<<"$point"
      got="$(colour_at start "$x" "$y")"
      [ "$got" = "$expected" ] || fail "the $what is #$got at $x,$y twips, not #$expected"
    done
    # The focus starts on Browse, whose dotted frame goes when Tab moves it on.
    browse_focused="$(region start 60 3855 340 300)"
    xdotool key Tab
    wait_for 'shot after_tab && [ "$(region after_tab 60 3855 340 300)" != "$browse_focused" ]' \
      "Browse shows no focus that Tab takes away"
    # Tab on to the platform list; Alt+Down opens it over the frame below it, Escape closes it.
    shot list_closed
    xdotool key Tab alt+Down
    wait_for 'shot list_open && [ "$(region list_open 1340 2300 1920 600)" != "$(region list_closed 1340 2300 1920 600)" ]' \
      "Alt+Down does not open the focused list"
    xdotool key Escape
    wait_for 'shot list_shut && [ "$(region list_shut 1340 2300 1920 600)" = "$(region list_closed 1340 2300 1920 600)" ]' \
      "Escape does not close the list"
    ;;
  dpi_144)
    [ "$width" = 699 ] && [ "$height" = 527 ] || fail "at 144 DPI the client area is ${width}x$height, not 699x527"
    wait_for '[ -s "$work/layout.log" ]' "the window wrote no layout log"
    ! grep overflows "$work/layout.log" || fail "captions do not fit their controls at 144 DPI"
    ;;
  keys_extract)
    # Tab into the file-name box, type the path, Tab to Extract, Enter: the tree is written.
    # (X keeps the order of the keys: each reaches the window after the one before.)
    xdotool key Tab
    xdotool type --delay 20 "$master"
    xdotool key --repeat 9 Tab
    xdotool key Return
    # Every record's file and the program: the extraction has written the tree; the window
    # takes input again once it has ended.
    wait_for '[ "$(find "$work/app" -type f | wc -l)" -eq $((records + 1)) ]' \
      "Enter on Extract did not extract the tree"
    wait_for 'takes_input' "the window did not take input again after the extraction"
    [ "$(registry_value 'Last filename')" = QUEEN.1C ] || fail "the typed path was not stored"
    # A changed tree file: Extract asks "Warning", No keeps the change, Yes writes it over.
    edited="$(find "$work/app" -name "*.JAS" -print -quit)"
    cp "$edited" "$work/original"
    printf 'edited' >"$edited"
    for answer in n y; do
      xdotool key Return
      wait_for 'question_has_focus' "no question before overwriting"
      xdotool key "$answer"
      wait_for '! xdotool search --name "^Warning\$" >/dev/null 2>&1' "the question stays"
      if [ "$answer" = y ]; then
        wait_for 'cmp -s "$edited" "$work/original"' "Yes did not write the record's bytes"
      fi
      wait_for 'takes_input' "the window did not take input again after the answer $answer"
      if [ "$answer" = n ]; then
        [ "$(cat "$edited")" = edited ] || fail "No overwrote the changed file"
      fi
    done
    ;;
  double_click_update | double_click_quick_update)
    # Extracted by keys, one file edited, then a double click on Update: one update, so the
    # .BAK holds the master as it was before it (a second one would keep the first's result).
    xdotool key Tab
    xdotool type --delay 20 "$master"
    xdotool key --repeat 9 Tab
    xdotool key Return
    # Every record's file and the program: the extraction has written the tree.
    wait_for '[ "$(find "$work/app" -type f | wc -l)" -eq $((records + 1)) ]' "the tree is not whole"
    wait_for 'takes_input' "the window did not take input again after the extraction"
    cp "$work/QUEEN.1C" "$work/before"
    printf 'edited' >>"$(find "$work/app" -name "*.JAS" -print -quit)"
    # Within the double-click time (500 ms), late enough for the quick update to have ended.
    delay=80
    [ "$case_name" = double_click_quick_update ] && delay=400
    xdotool mousemove $((left + $(pixel 2770))) $((top + $(pixel 4770))) \
      click --repeat 2 --delay "$delay" 1
    wait_for '[ -f "$work/QUEEN.1C.BAK" ] && [ ! -e "$work/QUEEN.1C.TEMP" ]' \
      "the double click updated nothing"
    # A second update, had the second click started one, would have run by the time the window
    # takes a click after it, and replaced the backup.
    wait_until_idle
    [ ! -e "$work/QUEEN.1C.TEMP" ] || fail "a second update is still running"
    cmp -s "$work/QUEEN.1C.BAK" "$work/before" || fail "the double click ran two updates"
    cmp -s "$work/QUEEN.1C" "$work/before" && fail "the update wrote nothing new"
    ;;
  settings_in_registry)
    click 3750 3530  # "Always on top"
    click 3750 2830  # "Show progress per file (slower)"
    wait_for '[ "$(registry_value "Always on top")" = 1 ]' "Always on top was not stored"
    wait_for '[ "$(registry_value "Show progress per file")" = 1 ]' \
      "Show progress per file was not stored"
    wait_for '[[ "$(geometry)" == *"Height: 367"* ]]' "the tall layout is not 367 pixels high"
    ;;
  open_dialog)
    click 200 3990  # Browse
    wait_for 'has_focus "Select ScummVM master data file"' \
      "no Open dialog titled \"Select ScummVM master data file\" with the keyboard's focus"
    xdotool type --delay 20 "$master"
    xdotool key Return
    wait_for '[ "$(registry_value "Last filename")" = QUEEN.1C ]' "the chosen file was not stored"
    [ "$(registry_value 'Last directory')" = "$(windows_path "$work")" ] ||
      fail "Last directory is $(registry_value 'Last directory')"
    ;;
  *)
    fail "no case $case_name"
    ;;
esac

# Exit closes the window and ends the program within a second, from the click (xdotool's
# return) to the end of the process, which the shell sees as it comes.
wait_for 'takes_input' "the window does not take input before Exit"
sleep "$wait_limit" >/dev/null 2>&1 &
limit_pid=$!
click 6300 $((button_top + 300))
clicked=$EPOCHREALTIME
ended=""
wait -n -p ended "$window_pid" "$limit_pid" || true
exit_took=$(((${EPOCHREALTIME/./} - ${clicked/./}) / 1000))
kill "$limit_pid" 2>/dev/null || true
[ "$ended" = "$window_pid" ] || fail "the program still runs $wait_limit s after Exit"
window_pid=""
echo "the process ended $exit_took ms after the click on Exit"
[ "$exit_took" -le 1000 ] || fail "the process ended $exit_took ms after Exit, not within a second"
