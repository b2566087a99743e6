# Completion of tarvik's commands, options and master data files for bash.

_tarvik() {
  local current="${COMP_WORDS[COMP_CWORD]}"
  local previous="${COMP_WORDS[COMP_CWORD-1]}"
  local commands="extract create status diff verify list help"
  local options

  if [ "$COMP_CWORD" -eq 1 ]; then
    mapfile -t COMPREPLY < <(compgen -W "$commands --help -h --version -V" -- "$current")
    return
  fi
  case "${COMP_WORDS[1]}" in
    extract) options="--tree -C --overwrite --jobs -j --quiet -q --verbose -v --help -h" ;;
    create) options="--tree -C --update -u --partial --allow-empty --force --no-backup --attributes --jobs -j --quiet -q --verbose -v --help -h" ;;
    status) options="--tree -C --partial --help -h" ;;
    diff) options="--extract --help -h" ;;
    verify) options="--help -h" ;;
    list) options="--long -l --help -h" ;;
    help)
      [ "$COMP_CWORD" -eq 2 ] && mapfile -t COMPREPLY < <(compgen -W "$commands" -- "$current")
      return
      ;;
    *) return ;;
  esac

  # Behind "--" every word is an operand: file names only, also those that begin with "-".
  local word
  for word in "${COMP_WORDS[@]:2:COMP_CWORD-2}"; do
    if [ "$word" = "--" ]; then
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$current")
      return
    fi
  done
  case "$previous" in
    --attributes | --jobs | -j)
      # A value of the user's choosing: nothing to offer.
      COMPREPLY=()
      return
      ;;
    --tree | -C | --extract)
      compopt -o filenames 2>/dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$current")
      return
      ;;
  esac
  if [[ "$current" == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$current")
    return
  fi
  # The master data file (diff: the two): any file by its name, and folders on the way to it.
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$current")
}

complete -F _tarvik tarvik
