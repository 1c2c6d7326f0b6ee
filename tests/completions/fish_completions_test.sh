#!/usr/bin/env bash
# The fish completions, found by fish where it looks for the completions of a command (a folder on
# fish_complete_path; fish looks only for a command it finds, so the programs are put on PATH), and
# asked for as the shell asks: `complete -C LINE`, whose matches come in the order fish shows them.
# Usage: fish_completions_test.sh COMPLETIONS_DIR PROGRAMS_DIR   (fish/kelbar.fish, ...; kelbar, ...)
# Exit status 77 (skipped) when fish is not installed.
set -uo pipefail
command -v fish >/dev/null || { echo "fish is not installed: skipped"; exit 77; }
dir=$(cd "$1" && pwd)
PATH=$(cd "$2" && pwd):$PATH
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" && mkdir north 'with blank' && touch a.wth B.WTH notes.txt report.csv north/c.wth

weather='a.wth B.WTH north/ with blank/ notes.txt report.csv'  # .wth names first
cases=(
  'kelbar |1 2 3 4'
  'kelbar --|--help'
  'kelbar 1 |'"$weather"
  'kelbar 1 north/|north/c.wth'
  'kelbar 1 a.wth |1 2 3 4'
  'kelbar 1 a.wth 3 |'"$weather"
  'kelbar 1 a.wth 3 out.wth |'
  'kelbar-inspect --|-- --help --json --layout --version'
  'kelbar-inspect --json -- --|'
  'kelbar-inspect -- |'"$weather"
  'kelbar-inspect --json --l|'
  'kelbar-inspect --json |'"$weather"
  'kelbar-batch -|-0 -h -n -q -- --dry-run --files-from --help --into --jobs --null --quiet --report --to --version'
  'kelbar-batch --to 3 -- -|'
  'kelbar-batch --to |1 2 3 4'
  'kelbar-batch --to=|--to=1 --to=2 --to=3 --to=4'
  'kelbar-batch --into |north/ with blank/'
  'kelbar-batch --into=|--into=north/ --into=with blank/'
  'kelbar-batch --into=w|--into=with blank/'
  'kelbar-batch --jobs |'
  'kelbar-batch -n --to 3 --into out |'"$weather"
  'kelbar-batch -n --to 3 --into out -- |'"$weather"
)
failures=0
for c in "${cases[@]}"; do
  line=${c%%|*} expected=${c#*|}
  got=$(timeout 60 fish --no-config -c 'set -g fish_complete_path $argv[1] $fish_complete_path; complete -C $argv[2]' "$dir/fish" "$line" |
    cut -f 1 | paste -sd ' ')
  if [ "$got" != "$expected" ]; then
    echo "completing '$line': got '$got', expected '$expected'"
    failures=$((failures + 1))
  fi
done
if [ "$failures" != 0 ]; then
  echo "$failures completions wrong"
  exit 1
fi
echo "fish completions: every case as expected"
