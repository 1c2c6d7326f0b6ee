// kelbar-inspect's and kelbar-batch's arguments, with the wildcards the system leaves to the
// program marked, and the arguments that no name of the system can be.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "command_line/wildcards.h"

namespace kelbar {

// Arguments 1 onward. On POSIX the shell has expanded every pattern: none is marked. On Windows
// they come from the command line by the command-tail rules, and every * or ? is a wildcard, in
// double quotes too: no Windows name holds one, and PowerShell quotes every argument that holds a
// blank ('C:\My Weather\*.wth').
std::vector<FileArgument> fileArguments(int argc, const char* const* argv);

// The first argument that holds a character no name of the system can (on Windows, a double
// quote), said with what to write instead; nothing on POSIX, where a name may hold any byte.
std::optional<std::string> misquotedArgument(const std::vector<FileArgument>& arguments);

}  // namespace kelbar
