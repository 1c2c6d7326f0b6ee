// One line of standard input, for the file-name prompt.
#pragma once

#include <optional>
#include <string>

namespace kelbar {

// The line without its line end (LF, or CR LF); nothing at the end of the input. Read so that
// nothing after the line is taken from standard input. A last line without its line end counts.
std::optional<std::string> readStandardInputLine();

}  // namespace kelbar
