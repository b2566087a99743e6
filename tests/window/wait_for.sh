# Sourced by the display tests: waits for a state instead of a fixed time. Each wait lasts up
# to WAIT_LIMIT seconds (a minute unless told): a machine busy with many tests at once is slow,
# and a wait that ends as soon as the state holds costs nothing when it is not. The sourcing
# script defines fail.
wait_limit=${WAIT_LIMIT:-60}

# Waits until `condition` holds, looked at every tenth of a second, up to the limit.
wait_for() {  # CONDITION [WHAT NEVER CAME]
  local until=$((SECONDS + wait_limit))
  while ! eval "$1"; do
    [ "$SECONDS" -lt "$until" ] || fail "${2:-waited in vain for: $1} (within $wait_limit s)"
    sleep 0.1
  done
}
