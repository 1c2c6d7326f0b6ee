// The line rules of the file-name prompt, whatever the system reads the bytes with.
#include "units/standard_input.h"

namespace kelbar {

std::optional<std::string> lineOf(bool (*nextByte)(char& byte)) {
  std::string line;
  bool any = false;
  for (char c; nextByte(c);) {
    any = true;
    if (c == '\n') break;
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
