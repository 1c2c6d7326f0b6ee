#!/usr/bin/env bash
# The bash completions, loaded into bash as bash-completion loads them (the file named for the
# command, sourced when that command is first completed; here alone, in a subshell of its own), and
# asked for completions the way bash asks: COMP_WORDS and COMP_CWORD set, the function that
# `complete -p` names called, COMPREPLY read.
# Usage: bash_completions_test.sh COMPLETIONS_DIR   (the folder holding bash/kelbar, ...)
set -uo pipefail
dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir north 'with blank' && touch a.wth B.WTH notes.txt report.csv north/c.wth
failures=0

# WORDS...: the command line, the last word the one being completed; prints the matches, sorted,
# one line. Run in a subshell.
complete_line() {
  # shellcheck source=/dev/null
  source "$dir/bash/$1" || { echo "(bash/$1 does not load)"; return; }
  COMP_WORDS=("$@")
  COMP_CWORD=$(($# - 1))
  COMP_LINE="$*"
  COMP_POINT=${#COMP_LINE}
  local registered function
  registered=$(complete -p "$1" 2>/dev/null) || { echo "(no completion for $1)"; return; }
  function=${registered#*-F }
  function=${function%% *}
  COMPREPLY=()
  "$function" "$1" "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]}"
  printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd ' '
}

expect() {  # EXPECTED WORDS...
  local expected=$1 got
  shift
  got=$(complete_line "$@")
  if [ "$got" != "$expected" ]; then
    echo "completing '$*': got '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
}

weather='B.WTH a.wth north with blank'
# kelbar: layouts as type1 and type2, weather files as infile and outfile, nothing after.
expect '1 2 3 4' kelbar ''
expect '--help' kelbar --
expect '1 2 3 4' kelbar 1 a.wth ''
expect "$weather" kelbar 1 ''
expect 'a.wth' kelbar 1 a
expect "$weather" kelbar 1 a.wth 3 ''
expect 'north/c.wth' kelbar 1 north/ 
expect '' kelbar 1 a.wth 3 out.wth ''
# Every file where no .wth name matches.
expect 'north notes.txt' kelbar 1 n
expect 'report.csv' kelbar 1 a.wth 3 r

# kelbar-inspect: options, then weather files; after -- only files.
expect '-- --help --json --layout --version' kelbar-inspect --
expect '--json' kelbar-inspect --j
expect "$weather" kelbar-inspect --json ''
expect "$weather" kelbar-inspect a.wth ''
expect '' kelbar-inspect -- --

# kelbar-batch: options (--dry-run among them), values after them in both forms.
expect '-- --dry-run --files-from --help --into --jobs --null --quiet --report --to --version -0 -h -n -q' kelbar-batch -
expect '--dry-run' kelbar-batch --d
expect '1 2 3 4' kelbar-batch --to ''
expect '1 2 3 4' kelbar-batch --to = ''
expect '1 2 3 4' kelbar-batch --to =
expect '3' kelbar-batch --to = 3
expect 'north with blank' kelbar-batch --to 3 --into ''
expect 'north with blank' kelbar-batch --into = ''
expect '' kelbar-batch --jobs ''
expect 'north report.csv with blank' kelbar-batch --report ''
expect '- B.WTH a.wth north notes.txt report.csv with blank' kelbar-batch --files-from ''
expect "$weather" kelbar-batch --to 3 --into out ''
expect "$weather" kelbar-batch -n --to 3 --into out -- ''

if [ "$failures" != 0 ]; then
  echo "$failures completions wrong"
  exit 1
fi
echo "bash completions: every case as expected"
