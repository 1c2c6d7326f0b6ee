// The argument vector built from a command tail, for systems that hand a program only the text
// after its name (Windows): blanks and tabs separate, double quotes group, backslashes escape them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kelbar {

// Arguments 1 onward; the tail ends at its first CR or NUL byte.
std::vector<std::string> parseCommandTail(std::string_view tail);

// The part of a whole command line after the program's name, which ends at the first blank or tab
// outside double quotes (quotes group, backslashes are path separators there).
std::string_view commandTailOf(std::string_view commandLine);

}  // namespace kelbar
