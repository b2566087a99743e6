#!/usr/bin/env bash
# Runs the scripts' install step (tarvik_install_packages) with stand-ins for dpkg-query,
# apt-get, id and sudo as the only programs on PATH, and checks what it asks apt for.
#   install_packages_test.sh COMMON_SH
set -uo pipefail
common="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
failures=0

# The stand-ins, written with the shell's builtins alone. dpkg-query knows the packages listed in $work/known ("NAME STATUS" lines) and,
# like the real one, prints those it knows and exits 1 when any is unknown to it. apt-get and
# sudo log their arguments to $work/calls; id says the user id in $work/uid.
bin="$work/bin"
mkdir "$bin"
# Besides the stand-ins, only env (which runs apt-get) and dirname (which common.sh uses).
ln -s "$(command -v env)" "$bin/env"
ln -s "$(command -v dirname)" "$bin/dirname"
cat >"$bin/dpkg-query" <<'STANDIN'
#!/bin/bash
status=0
for package in "${@:3}"; do
  found=""
  while read -r name state; do [ "$name" = "$package" ] && found="$state"; done <"$TEST_WORK/known"
  if [ -z "$found" ]; then
    echo "dpkg-query: no packages found matching $package" >&2
    status=1
  else
    printf '%s=%s ' "$package" "$found"
  fi
done
exit $status
STANDIN
cat >"$bin/apt-get" <<'STANDIN'
#!/bin/bash
echo "apt-get $*" >>"$TEST_WORK/calls"
STANDIN
cat >"$work/sudo" <<'STANDIN'
#!/bin/bash
echo -n "sudo " >>"$TEST_WORK/calls"
exec "$@"
STANDIN
cat >"$bin/id" <<'STANDIN'
#!/bin/bash
echo "$(<"$TEST_WORK/uid")"
STANDIN
chmod +x "$bin"/* "$work/sudo"

# Runs the install step for the wanted packages in a shell whose PATH holds only the
# stand-ins (without sudo when $3 is "no-sudo"); prints its exit status, calls and messages.
install() {
  local known="$1" uid="$2" sudo="$3"
  shift 3
  printf '%b' "$known" >"$work/known"
  echo "$uid" >"$work/uid"
  : >"$work/calls"
  if [ "$sudo" = no-sudo ]; then rm -f "$bin/sudo"; else cp "$work/sudo" "$bin/sudo"; fi
  TEST_WORK="$work" PATH="$bin" /bin/bash -c 'set -euo pipefail; source "$0"; tarvik_install_packages "$@"' \
    "$common" "$@" >"$work/out" 2>&1
  echo "exit $?"
  cat "$work/calls"
  grep -v '^Installing' "$work/out"
}

check() {
  local name="$1" expected="$2" actual="$3"
  if [ "$actual" != "$expected" ]; then
    echo "FAILED: $name"
    echo "expected:"; echo "$expected"
    echo "actual:"; echo "$actual"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

update="apt-get update -q"
install_b="apt-get install -y -q b"

check "a package dpkg never knew is installed" "exit 0
$update
$install_b" "$(install 'a installed\n' 0 sudo a b)"

check "a package dpkg knows but has not installed is installed" "exit 0
$update
$install_b" "$(install 'a installed\nb not-installed\n' 0 sudo a b)"

check "a package with only its configuration left is installed" "exit 0
$update
apt-get install -y -q b c" "$(install 'a installed\nb config-files\n' 0 sudo a b c)"

check "nothing missing: apt is not called" "exit 0" \
  "$(install 'a installed\nb installed\n' 0 sudo a b)"

check "not root: through sudo" "exit 0
sudo $update
sudo $install_b" "$(install 'a installed\n' 1000 sudo a b)"

check "not root and no sudo: what to install, and exit 1" "exit 1
Tarvik needs these Debian packages: b c; install them as root with apt-get update && apt-get install b c" \
  "$(install 'a installed\n' 1000 no-sudo a b c)"

[ "$failures" -eq 0 ]
