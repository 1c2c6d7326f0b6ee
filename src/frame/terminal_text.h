// Names and the weather name as a terminal is shown them: a byte of a file or of a name must never
// reach a terminal as a command (a line end that forges a report line, an ESC sequence).
#pragma once

#include <string>
#include <string_view>

namespace kelbar {

// The bytes with every control byte made '?', one for one, so fields keep their widths: C0 controls
// and DEL, the two bytes of a C1 control in UTF-8 (U+0080 to U+009F), and a byte 0x80 to 0x9F that
// is not part of a UTF-8 character (a C1 control on an 8-bit terminal). Everything else stays.
std::string withoutControlBytes(std::string_view bytes);

// Whether the standard stream (platform::standardOutput, standardError) is a terminal now.
bool isTerminal(int stream);

// The bytes as they are written to the standard stream: unchanged to a file or a pipe, without
// control bytes to a terminal.
std::string shownOn(int stream, std::string_view bytes);

}  // namespace kelbar
