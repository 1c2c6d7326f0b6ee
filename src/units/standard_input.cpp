// The line rules of the file-name prompt, whatever the system reads the bytes with.
#include "units/standard_input.h"

namespace kelbar {

std::optional<std::string> lineOf(const std::function<bool(char& byte)>& nextByte, std::size_t longest) {
  std::string line;
  bool any = false;
  bool carriageReturn = false;  // past the longest name: a CR held back until the LF shows it ends the line
  for (char c; nextByte(c);) {
    any = true;
    if (c == '\n') break;
    if (line.empty() && c == ' ') continue;
    if (line.size() >= longest) {
      // Blanks after the longest name are trimmed anyway; anything else makes the name too long,
      // and the rest of the line (perhaps endless: /dev/zero) is not read.
      if (c == ' ' && !carriageReturn) continue;
      if (c == '\r' && !carriageReturn) {
        carriageReturn = true;
        continue;
      }
      line.push_back(c);
      return line;
    }
    line.push_back(c);
  }
  if (!any) return std::nullopt;  // the end of the input, before any byte of a line
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

std::string_view withoutByteOrderMark(std::string_view line, bool startOfInput) {
  constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
  if (startOfInput && line.starts_with(byteOrderMark)) line.remove_prefix(byteOrderMark.size());
  return line;
}

}  // namespace kelbar
