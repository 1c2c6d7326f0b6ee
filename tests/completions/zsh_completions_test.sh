#!/usr/bin/env bash
# The zsh completions, loaded by compinit from a folder on fpath as zsh loads vendor completions,
# and asked for in an interactive zsh on a pseudo-terminal: each line typed, then Tab, and the
# matches that the completion system adds read back (compadd wrapped to print them).
# Usage: zsh_completions_test.sh COMPLETIONS_DIR   (the folder holding zsh/_kelbar, ...)
# Exit status 77 (skipped) when zsh is not installed.
set -uo pipefail
command -v zsh >/dev/null || { echo "zsh is not installed: skipped"; exit 77; }
dir=$(cd "$1" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/files" && cd "$work/files" && mkdir north 'with blank' && touch a.wth B.WTH notes.txt report.csv north/c.wth

cat >"$work/drive.zsh" <<'ZSH'
# drive.zsh COMPLETIONS_DIR LINE...: for each LINE, "== LINE" and then its matches, one a line.
# A line is typed only once the line editor reads again, which the prompt shows: zsh draws it after
# it has put the terminal back in raw mode. Typed while a command runs, in the terminal's line mode,
# the Ctrl-U would erase the line and its Tab before zsh saw them. The markers are quoted apart in
# what is typed ('<do''ne>'), so that the echo of a command never looks like its output.
zmodload zsh/zpty || exit 2
dir=$1
shift
zpty z zsh -f -i
zpty -w z "PS1='<p''s>' PS2='' RPS1=''; fpath=(${(q)dir}/zsh \$fpath); autoload -Uz compinit; compinit -u -D"
zpty -w z 'compadd() { local -a m; builtin compadd -O m "$@"; print -rl -- "<m>"${^m}; builtin compadd "$@" }'
zpty -w z "zstyle ':completion:*' list-prompt ''; setopt nolistbeep; print '<rea''dy>'"
zpty -r z out '*<ready>*<ps>*' || exit 2
for line in "$@"; do
  zpty -w -n z "$line"$'\t'$'\C-u'
  zpty -w z "print '<do''ne>'"
  zpty -r z out '*<done>*<ps>*' || { print "no answer for: $line"; exit 2 }
  print -r -- "== $line"
  # A match may follow other output on its terminal line.
  local -a found=(${(M)${(f)out//$'\r'/}:#*<m>*})
  print -rl -- ${found##*<m>} | LC_ALL=C sort -u
done
zpty -d z
ZSH

weather='B.WTH a.wth north with\ blank'
cases=(
  'kelbar |1 2 3 4'
  'kelbar --|--help'
  'kelbar 1 |'"$weather"
  'kelbar 1 r|report.csv'
  'kelbar 1 a.wth |1 2 3 4'
  'kelbar 1 a.wth 3 |'"$weather"
  'kelbar-inspect -|--help --json --layout --version -h'
  'kelbar-inspect --json -|--help --version -h'
  'kelbar-inspect --json |'"$weather"
  'kelbar-batch -|--dry-run --files-from --help --into --jobs --null --quiet --report --to --version -0 -h -n -q'
  'kelbar-batch --to |1 2 3 4'
  'kelbar-batch --to=|1 2 3 4'
  'kelbar-batch --into |north with\ blank'
  'kelbar-batch --into=|north with\ blank'
  'kelbar-batch --report |north report.csv with\ blank'
  'kelbar-batch --jobs |'
  'kelbar-batch -n --to 3 --into out |'"$weather"
)
lines=()
for c in "${cases[@]}"; do lines+=("${c%%|*}"); done
output=$(cd "$work/files" && timeout 60 zsh -f "$work/drive.zsh" "$dir" "${lines[@]}") || {
  echo "zsh did not answer: $output"
  exit 1
}
failures=0
for c in "${cases[@]}"; do
  line=${c%%|*} expected=${c#*|}
  got=$(awk -v line="== $line" '$0 == line { on = 1; next } /^== / { on = 0 } on' <<<"$output" | paste -sd ' ')
  if [ "$got" != "$expected" ]; then
    echo "completing '$line': got '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
done
if [ "$failures" != 0 ]; then
  echo "$failures completions wrong"
  exit 1
fi
echo "zsh completions: every case as expected"
