// One line of standard input, for the file-name prompt.
#pragma once

#include <optional>
#include <string>

namespace kelbar {

// The line without its line end (LF, or CR LF); nothing at the end of the input. Read so that
// nothing after the line is taken from standard input. A last line without its line end counts.
std::optional<std::string> readStandardInputLine();

// A line of redirected input without the UTF-8 byte-order mark that an editor may put at the
// start of the input.
std::string_view withoutByteOrderMark(std::string_view line, bool startOfInput);

// The line rules over any byte source: nextByte gives the next byte, or false at the end.
std::optional<std::string> lineOf(bool (*nextByte)(char& byte));

}  // namespace kelbar
