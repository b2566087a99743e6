# Shared by the scripts: installs what a fresh Debian 12 machine lacks, then configures and
# builds the project; a command that fails is named with its line and exit status.

TARVIK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build needs (every preset builds with Ninja; stb's headers read and write
# the PNG pictures, the Linux build converts sounds with libmpg123 and libmp3lame), and the
# faces the window stands in for the ones it names (TARVIK_FONT_PACKAGES in CMakeLists.txt).
TARVIK_PACKAGES=(g++ cmake ninja-build libgtest-dev libstb-dev qt6-base-dev libmpg123-dev
  libmp3lame-dev fonts-liberation fonts-dejavu-core)
# What the tests need besides: dpkg-shlibdeps for the package's Depends (dpkg-dev) and file,
# which CPack's Debian generator asks about every file it packs; the check of the desktop
# entry (desktop-file-utils) and of the package (lintian), groff for the manual page and
# clang-format 14 for the layout of the code.
TARVIK_TEST_PACKAGES=(dpkg-dev file desktop-file-utils lintian groff-base clang-format-14)
# What the tests of the real window on a virtual display need, libxcb's headers for their tool
# that looks at and stands in for the owners of the X selections among them.
TARVIK_DISPLAY_PACKAGES=(xvfb xdotool x11-apps x11-utils imagemagick python3 libxcb1-dev)
# What the fuzz harnesses need besides: clang 14 and its runtime libraries (libFuzzer and the
# sanitizers' runtimes are in libclang-rt-14-dev).
TARVIK_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# What the Windows build and its tests need: the MinGW-w64 cross compiler (POSIX threads),
# GoogleTest's sources to build for Windows, Wine to run the result, and openbox, the window
# manager around the Windows window on the virtual display (with the display packages above).
TARVIK_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine64 openbox)

# What the Windows packages need besides (scripts/package-windows): the cross compiler,
# GoogleTest's sources (which the configuration of the Windows tests looks for, though the
# packages build none), stb's headers (the Windows build takes Debian's), groff for the manual
# as text and NSIS for the setup.
TARVIK_WINDOWS_PACKAGE_PACKAGES=(g++-mingw-w64-x86-64-posix googletest libstb-dev groff-base
  nsis)

# Stops the script at the first command that fails and says which one failed, where, and
# with which exit status, as "scripts/test: line 12: cmake --build build failed (exit 2)".
# Functions report through the same trap (errtrace); a subshell that fails ends silently, and
# the script names the command that ran it.
tarvik_report_failures() {
  set -o errtrace
  trap 'tarvik_report_failure "$?" "${BASH_SOURCE[0]}" "$LINENO" "$BASH_COMMAND"' ERR
}

tarvik_report_failure() {
  local status="$1" file="$2" line="$3" command="$4"
  [ "$BASH_SUBSHELL" -eq 0 ] &&
    echo "${file#"$TARVIK_ROOT/"}: line $line: $command failed (exit $status)" >&2
  exit "$status"
}

# Prints, one a line, the wanted packages that are not installed: a package that dpkg has
# never heard of counts as missing as much as one it knows but has not installed.
tarvik_missing_packages() {
  local installed
  # dpkg-query prints what it knows and exits 1 when any of them is unknown to it.
  installed=" $(dpkg-query -W -f='${Package}=${db:Status-Status} ' "$@" 2>/dev/null || true) "
  local package
  for package in "$@"; do
    [[ "$installed" == *" $package=installed "* ]] || echo "$package"
  done
}

# Installs those of the given packages that are missing, with apt-get (through sudo when not
# root), after updating apt's lists. Without root and without sudo it names what to install
# and how, and stops.
tarvik_install_packages() {
  local missing
  mapfile -t missing < <(tarvik_missing_packages "$@")
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "Tarvik needs these Debian packages: ${missing[*]}; install them as root with" \
        "apt-get update && apt-get install ${missing[*]}" >&2
      exit 1
    fi
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${missing[@]}"
}

# Installs what the build needs and the packages given, those that are missing.
tarvik_install_missing() {
  tarvik_install_packages "${TARVIK_PACKAGES[@]}" "$@"
}

# What making the Debian package needs besides the build's packages.
TARVIK_PACKAGE_PACKAGES=(dpkg-dev file)

# Fails, naming the files and lines, unless every C++ file of src/, tests/ and bench/ is laid
# out as the committed .clang-format says.
tarvik_check_format() {
  local files
  mapfile -t files < <(find "$TARVIK_ROOT/src" "$TARVIK_ROOT/tests" "$TARVIK_ROOT/bench" \
    \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
  clang-format-14 --dry-run --Werror "${files[@]}"
}

# Runs a command with its output in the given log, and shows the log only when it fails. The
# command runs in a subshell, so that one which reports its own failure (tarvik_in_root) ends
# there and the log is still shown.
tarvik_quietly() {
  local log="$1"
  shift
  local status=0
  ("$@") >"$log" 2>&1 || status=$?
  [ "$status" -eq 0 ] && return 0
  cat "$log"
  tarvik_report_failure "$status" "${BASH_SOURCE[1]}" "${BASH_LINENO[0]}" "$*"
}

# Runs a command (cmake, ctest) in the project's root, where CMakePresets.json gives each build
# folder its configuration: `cmake --build --preset` and `ctest --preset` read the presets of
# the folder they run in. A command that fails is named with the caller's line.
tarvik_in_root() {
  local status=0
  (cd "$TARVIK_ROOT" && exec "$@") || status=$?
  [ "$status" -eq 0 ] && return 0
  tarvik_report_failure "$status" "${BASH_SOURCE[1]}" "${BASH_LINENO[0]}" "$*"
}

# The build folder of a preset, as the binaryDir of CMakePresets.json gives it: build for the
# preset tests, build-PRESET for the others.
tarvik_build_dir() {
  if [ "$1" = tests ]; then echo "$TARVIK_ROOT/build"; else echo "$TARVIK_ROOT/build-$1"; fi
}

# Configures (once, see below) and builds the given preset of CMakePresets.json (tests,
# windows, fuzz, ...). The build's output goes to the terminal (scripts/test), the
# configuration's to a log in the build folder, shown when it fails.
tarvik_build() {
  local preset="$1" build_dir
  build_dir="$(tarvik_build_dir "$preset")"
  tarvik_configure_once "$preset" "$build_dir" "$build_dir/configure.log"
  tarvik_in_root cmake --build --preset "$preset" --parallel "$(nproc)"
}

# Configures the given build folder from its preset unless it was configured from the presets
# as CMakePresets.json gives them now, with the output in the given log (shown when it fails).
# The folder keeps a stamp of the preset and of the presets file it was configured from; one
# without that stamp, or with another, is configured afresh (cmake --fresh), so that none of
# its earlier settings stay. Later the build step
# configures again by itself when a CMakeLists.txt changes.
tarvik_configure_once() {
  local preset="$1" build_dir="$2" log="$3"
  local stamp="$build_dir/tarvik-preset" wanted
  wanted="$preset $(sha256sum <"$TARVIK_ROOT/CMakePresets.json")"
  [ -f "$stamp" ] && [ "$(<"$stamp")" = "$wanted" ] && return 0
  mkdir -p "$build_dir"
  rm -f "$stamp"
  tarvik_quietly "$log" tarvik_in_root cmake --preset "$preset" --fresh
  echo "$wanted" >"$stamp"
}

tarvik_report_failures
