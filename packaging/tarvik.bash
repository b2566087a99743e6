# Completion of tarvik's commands, options and master data files for bash.

# The master data file on the line: the first word behind the command that is neither an
# option nor an option's value. Answers nothing when there is none before the word completed.
_tarvik_master() {
  local i word
  for ((i = 2; i < COMP_CWORD; i++)); do
    word="${COMP_WORDS[i]}"
    case "$word" in
      -C | --tree | -j | --jobs | --attributes | --extract)
        ((i++))
        [ "${COMP_WORDS[i]}" = "=" ] && ((i++))
        ;;
      -*) ;;
      *) printf '%s' "$word"; return ;;
    esac
  done
}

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
    extract) options="--tree -C --overwrite --pictures --sounds --to-stdout -O --jobs -j --quiet -q --verbose -v --help -h" ;;
    create) options="--tree -C --update -u --partial --allow-empty --force --strict --no-backup --attributes --jobs -j --quiet -q --verbose -v --help -h" ;;
    status) options="--tree -C --partial --quiet -q --help -h" ;;
    diff) options="--extract --quiet -q --help -h" ;;
    verify) options="--tree -C --help -h" ;;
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
  # --tree=DIR: bash splits the word at "=" (as COMP_WORDBREAKS has it), or keeps it whole.
  if [[ "$current" == --tree=* || "$current" == --extract=* ]]; then
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -d -- "${current#*=}")
    COMPREPLY=("${COMPREPLY[@]/#/${current%%=*}=}")
    return
  fi
  [ "$previous" = "=" ] && previous="${COMP_WORDS[COMP_CWORD-2]}"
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
  # A PATTERN behind the master: the names of its packed files (TYPE/NAME once a "/" is typed).
  local master
  master="$(_tarvik_master)"
  master="${master/#\~/$HOME}"
  if [[ -n "$master" && -f "$master" && ("${COMP_WORDS[1]}" == extract || "${COMP_WORDS[1]}" == list) ]]; then
    local names
    if [[ "$current" == */* ]]; then
      names="$("${COMP_WORDS[0]}" list -- "$master" 2>/dev/null | cut -f 1,2 | awk -F '\t' '{print $2 "/" $1}')"
    else
      names="$("${COMP_WORDS[0]}" list -- "$master" 2>/dev/null | cut -f 1)"
    fi
    mapfile -t COMPREPLY < <(compgen -W "$names" -- "$current")
    return
  fi
  # The master data file (diff: the two): any file by its name, and folders on the way to it.
  compopt -o filenames 2>/dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$current")
}

complete -F _tarvik tarvik
