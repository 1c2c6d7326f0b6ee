// kelbar-inspect's arguments, with the wildcards the system leaves to the program marked.
#pragma once

#include <vector>

#include "identify/wildcards.h"

namespace kelbar {

// Arguments 1 onward. On POSIX the shell has expanded every pattern: none is marked. On Windows
// they come from the command line by the command-tail rules, a * or ? outside double quotes marked.
std::vector<FileArgument> fileArguments(int argc, const char* const* argv);

}  // namespace kelbar
