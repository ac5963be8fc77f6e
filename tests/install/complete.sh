#!/usr/bin/env bash
# Prints, sorted on one line, what bash completion offers for the last word of a command line.
# Usage: complete.sh COMPLETION-FILE "COMMAND LINE"   (a trailing space completes a new word)
# shellcheck disable=SC1090,SC1091
source /usr/share/bash-completion/bash_completion
source "$1"
COMP_LINE=$2
COMP_POINT=${#COMP_LINE}
read -ra COMP_WORDS <<<"$COMP_LINE"
[[ $COMP_LINE == *" " ]] && COMP_WORDS+=("")
COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
_dithora_convert dithora-convert "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ' | sed 's/ $//'
echo
