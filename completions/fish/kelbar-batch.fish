# fish completion for kelbar-batch: its options, layout numbers after --to, folders after --into,
# and weather files and folders as PATHs (the .wth names first).

function __kelbar_weather_files -d 'files for the token being completed: .wth names first'
    set -l files (complete -C "__fish_command_without_completions "(commandline -ct))
    string match -i -- '*.wth' $files
    string match -- '*/' $files
    string match -vi -- '*.wth' $files | string match -v -- '*/'
end

function __kelbar_layouts -d 'the four layouts, with their names'
    printf '%s\t%s\n' 1 Liant/RM 2 Microway 3 Microsoft 4 Lahey
end

function __kelbar_folders -d 'folders for the value being completed (after --into= too)'
    set -l value (commandline -ct | string replace -r -- '^--[a-z-]+=' '')
    complete -C "__fish_command_without_completions $value" | string match -- '*/'
end

complete -c kelbar-batch -f
complete -c kelbar-batch -l to -x -a '(__kelbar_layouts)' -d 'The layout to convert into'
complete -c kelbar-batch -l into -x -a '(__kelbar_folders)' -d 'The folder the outputs go into'
complete -c kelbar-batch -l jobs -x -d 'Files converted at once'
complete -c kelbar-batch -l report -r -F -d 'A CSV file with one row per file'
complete -c kelbar-batch -l files-from -r -F -d 'More PATHs from a list (- for standard input)'
complete -c kelbar-batch -s 0 -l null -d 'Each name of the list ended by a NUL byte'
complete -c kelbar-batch -s q -l quiet -d 'No summary line, only the problems'
complete -c kelbar-batch -s n -l dry-run -d 'Say what would be done, and write nothing'
complete -c kelbar-batch -s h -l help -d 'Print a short usage text'
complete -c kelbar-batch -l version -d 'Print the version'
# -- ends the options, so that a PATH may begin with a dash; offered with them, until it is given.
complete -c kelbar-batch -n 'string match -q -- "-*" (commandline -ct); and not contains -- -- (commandline -opc)' -a '--' -d 'The end of the options: every word after it is a PATH'
complete -c kelbar-batch -k -a '(__kelbar_weather_files)'
