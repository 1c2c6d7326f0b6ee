# fish completion for kelbar: layout numbers for type1 and type2, weather files for infile and
# outfile (the .wth names first, then folders, then the other files).

function __kelbar_argument_is -d 'whether the token being completed is argument N (of those given)'
    contains -- (count (commandline -opc)) $argv
end

function __kelbar_weather_files -d 'files for the token being completed: .wth names first'
    set -l files (complete -C "__fish_command_without_completions "(commandline -ct))
    string match -i -- '*.wth' $files
    string match -- '*/' $files
    string match -vi -- '*.wth' $files | string match -v -- '*/'
end

function __kelbar_layouts -d 'the four layouts, with their names'
    printf '%s\t%s\n' 1 Liant/RM 2 Microway 3 Microsoft 4 Lahey
end

complete -c kelbar -f
complete -c kelbar -n '__kelbar_argument_is 1' -l help -d 'Print the usage text'
complete -c kelbar -n '__kelbar_argument_is 1 3' -a '(__kelbar_layouts)'
complete -c kelbar -n '__kelbar_argument_is 2 4' -k -a '(__kelbar_weather_files)'
