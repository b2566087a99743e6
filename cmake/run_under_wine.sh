#!/bin/sh
# Runs a Windows program under Wine: run_under_wine.sh BUILD_PREFIX WINE WINESERVER PROGRAM...
#
# The program runs in the Wine prefix that TARVIK_WINE_PREFIX names, else in the build's own
# (BUILD_PREFIX, made by the test wine_start). A test that takes minutes has a prefix of its own,
# so that it waits on a Wine server of its own: every file call of a Windows program passes
# through its prefix's one server, and tests that share one wait on each other. Such a prefix is
# made the first time as a copy of the build's prefix: the Windows system folder, which Wine
# only reads, as hard links (it is most of the prefix's 700 MB), the rest, the registry among
# it (which the server rewrites in place), copied. Whenever this starts the prefix's server, it
# starts Wine's services too, with their output in a log beside the prefix: started by the
# program instead, they would hold its output open until the server ends, 30 seconds after the
# last program.
#
# Wine writes the Unicode names of Windows as Unix names in the locale's character set: in the
# C locale (a fresh machine's) only ASCII names could be made, so it runs in C.UTF-8, which
# every Debian machine has.
set -eu
build_prefix="$1" wine="$2" wineserver="$3"
shift 3
export LC_ALL=C.UTF-8 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
export WINEPREFIX="${TARVIK_WINE_PREFIX:-$build_prefix}"

system_folder=drive_c/windows/system32

copy_build_prefix() {
  rm -rf "$WINEPREFIX.new"
  mkdir -p "$WINEPREFIX.new/$(dirname "$system_folder")"
  (cd "$build_prefix" && tar -cf - --exclude="./$system_folder" .) |
    (cd "$WINEPREFIX.new" && tar -xpf -)
  cp -al "$build_prefix/$system_folder" "$WINEPREFIX.new/$system_folder"
  mv "$WINEPREFIX.new" "$WINEPREFIX"
}

if [ "$WINEPREFIX" != "$build_prefix" ]; then
  mkdir -p "$(dirname "$WINEPREFIX")"
  exec 9>"$WINEPREFIX.lock"
  flock 9
  [ -d "$WINEPREFIX" ] || copy_build_prefix
  if "$wineserver" -p30 >>"$WINEPREFIX.log" 2>&1; then
    "$wine" wineboot >>"$WINEPREFIX.log" 2>&1 </dev/null
  fi
  exec 9>&-
fi
exec "$wine" "$@"
