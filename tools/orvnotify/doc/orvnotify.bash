# bash completion for orvnotify: the channels, then each channel's options as its own
# --help lists them, and file names where an option takes a file.
_orvnotify() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} cli=${COMP_WORDS[0]}
  COMPREPLY=()
  if [ "$COMP_CWORD" -eq 1 ]; then
    local channels
    channels=$("$cli" --help 2>/dev/null | sed -n '/^Channels:/,/^$/s/^  \([a-z0-9]\+\) .*/\1/p')
    mapfile -t COMPREPLY < <(compgen -W "$channels --help --version" -- "$cur")
    return 0
  fi
  local help
  help=$("$cli" "${COMP_WORDS[1]}" --help 2>/dev/null) || return 0
  # The value of an option that names a file.
  case $prev in
    --attach | -a | --password-file | --proxy-password-file | --post-file | --trace)
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
  esac
  if [[ $cur == -* ]]; then
    local options
    options=$(printf '%s\n' "$help" | sed -n 's/^  \(-[a-zA-Z], \)\?\(--[a-z0-9-]\+\).*/\2/p;s/^      \(--[a-z0-9-]\+\).*/\1/p')
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
  fi
  return 0
}
complete -F _orvnotify orvnotify
