# Shared by scripts/run and scripts/test: installs what a fresh Debian 12 machine lacks,
# then configures and builds the project.

TARVIK_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

# Debian packages the build needs (scripts/run builds with Ninja, scripts/test with make), and
# the face the window stands in for MS Sans Serif.
TARVIK_PACKAGES=(g++ cmake make ninja-build libgtest-dev qt6-base-dev fonts-liberation)
# What the tests need besides: dpkg-shlibdeps for the package's Depends (dpkg-dev), the check
# of the desktop entry (desktop-file-utils), groff for the manual page and clang-format 14 for
# the layout of the code.
TARVIK_TEST_PACKAGES=(dpkg-dev desktop-file-utils groff-base clang-format-14)
# What the tests of the real window on a virtual display need.
TARVIK_DISPLAY_PACKAGES=(xvfb xdotool x11-apps x11-utils imagemagick python3)
# What the fuzz harnesses need besides: clang 14 and its runtime libraries (libFuzzer and the
# sanitizers' runtimes are in libclang-rt-14-dev).
TARVIK_FUZZ_PACKAGES=(clang-14 libclang-rt-14-dev)
# What the Windows build and its tests need: the MinGW-w64 cross compiler (POSIX threads),
# GoogleTest's sources to build for Windows, and Wine to run the result.
TARVIK_WINDOWS_PACKAGES=(g++-mingw-w64-x86-64-posix googletest wine64)

tarvik_install_missing() {
  local missing=()
  local wanted=("${TARVIK_PACKAGES[@]}" "$@")
  # One query for all of them; a package that dpkg does not know is not printed.
  local installed
  installed=" $(dpkg-query -W -f='${Package}=${db:Status-Status} ' "${wanted[@]}" 2>/dev/null) "
  for package in "${wanted[@]}"; do
    [[ "$installed" == *" $package=installed "* ]] || missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q "${missing[@]}"
}

# Fails, naming the files and lines, unless every C++ file of src/, tests/ and bench/ is laid
# out as the committed .clang-format says.
tarvik_check_format() {
  local files
  mapfile -t files < <(find "$TARVIK_ROOT/src" "$TARVIK_ROOT/tests" "$TARVIK_ROOT/bench" \
    \( -name '*.cpp' -o -name '*.h' \) -type f | sort)
  clang-format-14 --dry-run --Werror "${files[@]}"
}

# Configures and builds into the given build folder, passing on extra CMake arguments.
# Everything goes to the terminal (scripts/test).
tarvik_build() {
  local build_dir="$1"
  shift
  cmake -S "$TARVIK_ROOT" -B "$build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
  cmake --build "$build_dir" --parallel "$(nproc)"
}
