// One line of standard input, for the file-name prompt.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

namespace kelbar {

// The line without its line end (LF, or CR LF) and without its leading blanks; nothing at the end
// of the input. Read so that nothing after the line is taken from standard input. A last line
// without its line end counts. A line holding a name longer than the system opens is cut just past
// that length (see lineOf): the rest of it is not read.
std::optional<std::string> readStandardInputLine();

// A line of redirected input without the UTF-8 byte-order mark that an editor may put at the
// start of the input.
std::string_view withoutByteOrderMark(std::string_view line, bool startOfInput);

// The line rules over any byte source: nextByte gives the next byte, or false at the end. Leading
// blanks are dropped, and once the line holds `longest` bytes only blanks and the CR of a CR LF may
// follow before the line end, and are dropped too: any other byte is kept as the line's last, and
// reading stops there, so the line is longer than `longest` exactly when its name is.
std::optional<std::string> lineOf(const std::function<bool(char& byte)>& nextByte, std::size_t longest);

}  // namespace kelbar
