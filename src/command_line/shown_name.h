// A file name as kelbar-inspect and kelbar-batch show it on a terminal: a name can hold any byte
// but the slash, and an escape sequence, a carriage return or a newline in it would forge what the
// terminal shows.
#pragma once

#include <string>
#include <string_view>

namespace kelbar {

// Control characters (the bytes 00 to 1F and 7F, and the C1 controls U+0080 to U+009F) and every
// byte that is not part of valid UTF-8 as \xHH, as the report shows weather-name bytes; a backslash
// as \\, except where the system takes it for a folder separator. Other UTF-8 stays as it is.
std::string shownName(std::string_view name);

}  // namespace kelbar
