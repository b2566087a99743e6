#!/usr/bin/env bash
# Every file of a subsystem includes headers of its own subsystem and of those below it, never
# of one beside it or above it:
#   core → settings → attributes → format → rebuild → cli, window
# Prints each include that goes the wrong way and fails when there is one.
set -euo pipefail
src="$1"
declare -A level=([core]=0 [settings]=1 [attributes]=2 [format]=3 [rebuild]=4 [cli]=5 [window]=5)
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
