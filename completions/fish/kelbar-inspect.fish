# fish completion for kelbar-inspect: its options, and weather files (the .wth names first, then
# folders, then the other files).

function __kelbar_weather_files -d 'files for the token being completed: .wth names first'
    set -l files (complete -C "__fish_command_without_completions "(commandline -ct))
    string match -i -- '*.wth' $files
    string match -- '*/' $files
    string match -vi -- '*.wth' $files | string match -v -- '*/'
end

complete -c kelbar-inspect -f
complete -c kelbar-inspect -s h -l help -d 'Print a short usage text'
complete -c kelbar-inspect -l version -d 'Print the version'
complete -c kelbar-inspect -n 'not __fish_seen_argument -l json' -l layout -d 'Print only the layout number of a whole file'
complete -c kelbar-inspect -n 'not __fish_seen_argument -l layout' -l json -d 'Print one JSON object per file, each on a line'
# -- ends the options, so that a PATH may begin with a dash; offered with them, until it is given.
complete -c kelbar-inspect -n 'string match -q -- "-*" (commandline -ct); and not contains -- -- (commandline -opc)' -a '--' -d 'The end of the options: every word after it is a PATH'
complete -c kelbar-inspect -k -a '(__kelbar_weather_files)'
