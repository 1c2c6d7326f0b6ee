// A file name as kelbar-inspect and kelbar-batch show it on a terminal: a name can hold any byte
// but the slash, and an escape sequence, a carriage return or a newline in it would forge what the
// terminal shows.
#pragma once

#include <string>
#include <string_view>

namespace kelbar {

// Control characters (the bytes 00 to 1F and 7F, and the C1 controls U+0080 to U+009F), the
// characters that reorder or break a line (the bidirectional controls U+202A to U+202E and U+2066
// to U+2069, the marks U+200E, U+200F and U+061C, and the separators U+2028 and U+2029), each byte
// of their UTF-8, and every byte that is not part of valid UTF-8 as \xHH, as the report shows
// weather-name bytes; a backslash as \\, except where the system takes it for a folder separator.
// Other UTF-8 stays as it is.
std::string shownName(std::string_view name);

}  // namespace kelbar
