#!/usr/bin/env bash
# Every file of a subsystem includes headers of its own subsystem and of those below it, never
# of one beside it or above it:
#   io → core → settings → attributes → format → rebuild → commands → cli, window
# Prints each include that goes the wrong way and fails when there is one.
set -euo pipefail
src="$1"
declare -A level=([io]=0 [core]=1 [settings]=2 [attributes]=3 [format]=4 [rebuild]=5 [commands]=6
  [cli]=7 [window]=7)
wrong=0
for folder in "${!level[@]}"; do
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
