#!/usr/bin/env bash
# The Windows window under Wine on a virtual display with a window manager (openbox), driven by
# xdotool as a user would: what it shows on the screen (title, size, colours, focus), its keys,
# the questions and the Open dialog, and the values it leaves in the registry. Everything
# happens in a temporary folder and in a Wine prefix of the window's tests, whose server runs
# for this case alone (a Wine server keeps the display it was started with); the window's key
# there is removed before and after.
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
fail() { echo "FAILED: $*" >&2; exit 1; }

# Wine shows the root of the Linux file system as drive Z:.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

# Debian's Wine draws its own faces (MS Sans Serif among them) only from the prefix's fonts.
mkdir -p "$prefix/drive_c/windows/Fonts"
cp -n /usr/share/wine/fonts/* "$prefix/drive_c/windows/Fonts/" 2>/dev/null || true

# A server of the prefix started before, with another display or none, would keep it.
"$wineserver" -k 2>/dev/null || true
timeout 60 "$wineserver" -w 2>/dev/null || true

# A display of its own: Xvfb picks a free number and tells it.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=":$(cat "$work/display")"
openbox >/dev/null 2>&1 &
openbox_pid=$!
sleep 1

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
for _ in $(seq 200); do
  window="$(xdotool search --name "^${title}\$" 2>/dev/null | head -1 || true)"
  [ -n "$window" ] && break
  sleep 0.1
done
[ -n "$window" ] || fail "no window titled \"$title\" ($(cat "$work/out.txt"))"
sleep 1.5

# The client area's place on the screen: openbox's frame lies around it, and xwininfo gives
# the absolute position of the client window itself.
geometry() { xwininfo -id "$window"; }
left="$(geometry | sed -n 's/.*Absolute upper-left X: *//p')"
top="$(geometry | sed -n 's/.*Absolute upper-left Y: *//p')"
width="$(geometry | sed -n 's/.*Width: *//p')"
height="$(geometry | sed -n 's/.*Height: *//p')"

# A point of the client area in twips, at the window's scale, as screen pixels.
pixel() { echo $(((($1 * dpi + 720) / 1440))); }
click() { xdotool mousemove $((left + $(pixel "$1"))) $((top + $(pixel "$2"))) click 1; sleep 0.4; }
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
wait_for() {
  for _ in $(seq 600); do eval "$1" && return 0; sleep 0.1; done
  return 1
}

case "$case_name" in
  opens)
    [ "$width" = 466 ] && [ "$height" = 351 ] || fail "the client area is ${width}x$height, not 466x351"
    wait_for '[ -s "$work/layout.log" ]' || fail "the window wrote no layout log"
    [ "$(wc -l <"$work/layout.log")" -eq 33 ] || fail "the layout log has not the 33 controls"
    ! grep overflows "$work/layout.log" || fail "captions do not fit their controls"
    grep -qx 'btnExit 388 298 73 40 fits' "$work/layout.log" || fail "Exit is not where the table puts it"
    shot start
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
    sleep 0.5
    shot after_tab
    [ "$(region after_tab 60 3855 340 300)" != "$browse_focused" ] ||
      fail "Browse shows no focus that Tab takes away"
    # Tab on to the platform list; Alt+Down opens it over the frame below it.
    xdotool key Tab
    sleep 0.5
    shot list_closed
    xdotool key alt+Down
    sleep 0.8
    shot list_open
    [ "$(region list_open 1340 2300 1920 600)" != "$(region list_closed 1340 2300 1920 600)" ] ||
      fail "Alt+Down does not open the focused list"
    xdotool key Escape
    sleep 0.3
    ;;
  dpi_144)
    [ "$width" = 699 ] && [ "$height" = 527 ] || fail "at 144 DPI the client area is ${width}x$height, not 699x527"
    wait_for '[ -s "$work/layout.log" ]' || fail "the window wrote no layout log"
    ! grep overflows "$work/layout.log" || fail "captions do not fit their controls at 144 DPI"
    ;;
  keys_extract)
    # Tab into the file-name box, type the path, Tab to Extract, Enter: the tree is written.
    xdotool key Tab
    xdotool type --delay 20 "$master"
    for _ in $(seq 9); do xdotool key Tab; sleep 0.1; done
    xdotool key Return
    wait_for '[ -n "$(find "$work/app" -name "*.JAS" -print -quit)" ]' || fail "Enter on Extract extracted nothing"
    [ "$(registry_value 'Last filename')" = QUEEN.1C ] || fail "the typed path was not stored"
    # A changed tree file: Extract asks "Warning", No keeps the change, Yes writes it over.
    edited="$(find "$work/app" -name "*.JAS" -print -quit)"
    cp "$edited" "$work/original"
    printf 'edited' >"$edited"
    for answer in n y; do
      xdotool key Return
      wait_for 'xdotool search --name "^Warning\$" >/dev/null 2>&1' || fail "no question before overwriting"
      sleep 0.5
      xdotool key "$answer"
      wait_for '! xdotool search --name "^Warning\$" >/dev/null 2>&1' || fail "the question stays"
      sleep 1
      if [ "$answer" = n ]; then
        [ "$(cat "$edited")" = edited ] || fail "No overwrote the changed file"
      else
        cmp -s "$edited" "$work/original" || fail "Yes did not write the record's bytes"
      fi
    done
    ;;
  double_click_update | double_click_quick_update)
    # Extracted by keys, one file edited, then a double click on Update: one update, so the
    # .BAK holds the master as it was before it (a second one would keep the first's result).
    xdotool key Tab
    xdotool type --delay 20 "$master"
    for _ in $(seq 9); do xdotool key Tab; sleep 0.1; done
    xdotool key Return
    # Every record's file and the program: the extraction has ended.
    wait_for '[ "$(find "$work/app" -type f | wc -l)" -eq $((records + 1)) ]' ||
      fail "the tree is not whole"
    sleep 1
    cp "$work/QUEEN.1C" "$work/before"
    printf 'edited' >>"$(find "$work/app" -name "*.JAS" -print -quit)"
    # Within the double-click time (500 ms), late enough for the quick update to have ended.
    delay=80
    [ "$case_name" = double_click_quick_update ] && delay=400
    xdotool mousemove $((left + $(pixel 2770))) $((top + $(pixel 4770))) \
      click --repeat 2 --delay "$delay" 1
    wait_for '[ -f "$work/QUEEN.1C.BAK" ]' || fail "the double click updated nothing"
    sleep 3
    cmp -s "$work/QUEEN.1C.BAK" "$work/before" || fail "the double click ran two updates"
    cmp -s "$work/QUEEN.1C" "$work/before" && fail "the update wrote nothing new"
    ;;
  settings_in_registry)
    click 3750 3530  # "Always on top"
    click 3750 2830  # "Show progress per file (slower)"
    wait_for '[ "$(registry_value "Always on top")" = 1 ]' || fail "Always on top was not stored"
    [ "$(registry_value 'Show progress per file')" = 1 ] || fail "Show progress per file was not stored"
    geometry | grep -q 'Height: 367' || fail "the tall layout is not 367 pixels high"
    ;;
  open_dialog)
    click 200 3990  # Browse
    wait_for 'xdotool search --name "^Select ScummVM master data file\$" >/dev/null 2>&1' ||
      fail "no Open dialog titled \"Select ScummVM master data file\""
    sleep 1
    xdotool type --delay 20 "$master"
    xdotool key Return
    wait_for '[ "$(registry_value "Last filename")" = QUEEN.1C ]' || fail "the chosen file was not stored"
    [ "$(registry_value 'Last directory')" = "$(windows_path "$work")" ] ||
      fail "Last directory is $(registry_value 'Last directory')"
    ;;
  *)
    fail "no case $case_name"
    ;;
esac

# Exit closes the window and ends the program.
button_top=4470
[ "$case_name" = settings_in_registry ] && button_top=4710
click 6300 $((button_top + 300))
wait_for '! kill -0 "$window_pid" 2>/dev/null' || fail "Exit did not end the program"
window_pid=""
