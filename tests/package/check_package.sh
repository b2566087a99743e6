#!/usr/bin/env bash
# Builds the Debian package from a build folder, unpacks it into a temporary folder and runs
# the unpacked program from there: its version, an extraction into a temporary tree, and an
# extraction without --tree while its own folder is read-only (as /usr/bin is to a user).
#   check_package.sh BUILD_FOLDER VERSION
set -euo pipefail
build="$1"
version="$2"
work="$(mktemp -d)"
mounted=""
cleanup() {
  [ -n "$mounted" ] && umount "$mounted"
  rm -rf "$work"
}
trap cleanup EXIT
fail() {
  echo "FAILED: $*" >&2
  exit 1
}

cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; fail "cpack -G DEB"; }
deb="$work/out/tarvik_${version}_$(dpkg --print-architecture).deb"
[ -f "$deb" ] || fail "no $deb"

[ "$(dpkg-deb -f "$deb" Package)" = tarvik ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version"
depends="$(dpkg-deb -f "$deb" Depends)"
for library in libqt6widgets6 libmpg123-0 libmp3lame0 libstdc++6 libc6; do
  [[ "$depends" == *"$library"* ]] || fail "Depends lacks $library: $depends"
done
# The faces the window is laid out with and bash's completion come along where apt installs
# what is recommended.
recommends="$(dpkg-deb -f "$deb" Recommends)"
for recommended in fonts-liberation fonts-dejavu-core bash-completion; do
  [[ "$recommends" == *"$recommended"* ]] || fail "Recommends lacks $recommended: $recommends"
done
[ -n "$(dpkg-deb -f "$deb" Description)" ] || fail "no description"

dpkg-deb -x "$deb" "$work/root"
root="$work/root/usr"
multiarch="$(dpkg-architecture -qDEB_HOST_MULTIARCH)"
for file in bin/tarvik "lib/$multiarch/tarvik/tarvik-window.so" share/applications/tarvik.desktop \
  share/man/man1/tarvik.1.gz share/doc/tarvik/copyright share/doc/tarvik/changelog.gz \
  share/bash-completion/completions/tarvik \
  share/icons/hicolor/{16x16,32x32,48x48,256x256}/apps/tarvik.png; do
  [ -f "$root/$file" ] || fail "the package lacks usr/$file"
done
desktop-file-validate "$root/share/applications/tarvik.desktop" || fail "desktop entry"
# Lintian finds nothing to say at any level, pedantic included.
lintian -EvIL +pedantic --fail-on error,warning,info,pedantic "$deb" 2>&1 |
  grep -v '^running with root privileges is not recommended!$' >"$work/lintian.txt" || true
[ ! -s "$work/lintian.txt" ] || { cat "$work/lintian.txt"; fail "lintian"; }

export HOME="$work/home" XDG_DATA_HOME="$work/data" XDG_CONFIG_HOME="$work/config"
mkdir -p "$HOME"
[ "$("$root/bin/tarvik" --version)" = "tarvik $version" ] || fail "tarvik --version"

"$build/bench/make_master" --out "$work/queen.1c" --records 40 --total 60000 >/dev/null
"$root/bin/tarvik" extract "$work/queen.1c" --tree "$work/tree" >"$work/out.txt" 2>"$work/err.txt" ||
  { cat "$work/err.txt"; fail "extract into a temporary tree"; }
[ "$(cat "$work/out.txt")" = "Data files are extracted" ] || fail "extract's status line"
[ "$(find "$work/tree" -type f | wc -l)" -eq 40 ] || fail "extract wrote $(find "$work/tree" -type f | wc -l) files"

# The sounds' codec loads libmpg123 and libmp3lame, the package's dependencies, when it first
# converts a sound: the sounds go out as WAV and come back byte for byte.
"$build/bench/make_master" --out "$work/sounds.1c" --records 40 --total 60000 --game-forms 1 \
  --speech-share 80 >/dev/null
"$root/bin/tarvik" extract "$work/sounds.1c" --tree "$work/wav" --sounds=wav -q 2>"$work/err.txt" ||
  { cat "$work/err.txt"; fail "extract --sounds=wav"; }
[ -n "$(find "$work/wav" -name '*.WAV')" ] || fail "extract --sounds=wav wrote no WAV"
"$root/bin/tarvik" create "$work/sounds.1c" --tree "$work/wav" -q 2>"$work/err.txt" ||
  { cat "$work/err.txt"; fail "create from the WAV tree"; }
cmp -s "$work/sounds.1c" "$work/sounds.1c.NEW" || fail "the WAV tree did not rebuild byte for byte"

# The module lies in lib/<multiarch>/tarvik, found from the executable: without a display it is loaded
# and says so itself.
env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM "$root/bin/tarvik" 2>"$work/window.txt" &&
  fail "the window opened without a display"
grep -q "no display to open the window on" "$work/window.txt" ||
  { cat "$work/window.txt"; fail "the window's module was not loaded"; }

# An installed copy whose folder the user may not write extracts into $XDG_DATA_HOME/Tarvik
# and says so. A read-only bind mount makes the folder unwritable even for root.
if mount --bind "$root/bin" "$root/bin" 2>/dev/null; then
  mounted="$root/bin"
  mount -o remount,ro,bind "$root/bin"
  "$root/bin/tarvik" extract "$work/queen.1c" >/dev/null 2>"$work/err.txt" ||
    { cat "$work/err.txt"; fail "extract into the user's data folder"; }
  [ "$(tail -n 1 "$work/err.txt")" = "The tree is $XDG_DATA_HOME/Tarvik" ] ||
    fail "extract's last line: $(tail -n 1 "$work/err.txt")"
  [ "$(find "$XDG_DATA_HOME/Tarvik" -type f | wc -l)" -eq 40 ] || fail "files in the data folder"
  [ "$(ls "$root/bin")" = tarvik ] || fail "the executable's folder was written"
else
  echo "no permission for a read-only bind mount: the data folder case is left out"
fi
echo "package tarvik_${version} checked"
