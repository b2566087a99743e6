#!/usr/bin/env bash
# Every file of a subsystem includes headers of its own subsystem and of those below it, never
# of one beside it or above it. Arguments: the src folder, then the stack from the base
# upwards, one level an argument, subsystems side by side on a level joined by commas
# (TARVIK_STACK of src/stack.cmake, as CMake passes it).
# Prints each include that goes the wrong way and fails when there is one.
set -euo pipefail
src="$1"
shift
declare -A level=()
number=0
for entry in "$@"; do
  IFS=, read -ra subsystems <<<"$entry"
  for subsystem in "${subsystems[@]}"; do
    level[$subsystem]=$number
  done
  number=$((number + 1))
done
if [ "${#level[@]}" -eq 0 ]; then
  echo "no stack given" >&2
  exit 2
fi
wrong=0
for folder in "${!level[@]}"; do
  [ -d "$src/$folder" ] || {
    echo "$folder/ of the stack is not a folder of $src"
    wrong=1
    continue
  }
  while IFS= read -r line; do
    file="${line%%:*}"
    included="${line#*#include \"}"
    included="${included%%/*}"
    [ "$included" = "$folder" ] && continue
    [ -n "${level[$included]+known}" ] || continue
    if [ "${level[$included]}" -ge "${level[$folder]}" ]; then
      echo "${file#"$src"/} includes $included/, which is not below $folder/"
      wrong=1
    fi
  done < <(grep -rH '^#include "[a-z_]*/' "$src/$folder" || true)
done
exit "$wrong"
