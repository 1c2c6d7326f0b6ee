// JSON string literals.
#include "identify/json_text.h"

#include <cstdio>

namespace kelbar {

namespace {

// U+2028 and U+2029 in UTF-8: JSON lets them stand, but a reader that splits text into lines
// (Python's splitlines) breaks a line there.
constexpr std::string_view lineSeparator = "\xE2\x80\xA8", paragraphSeparator = "\xE2\x80\xA9";

std::string literal(std::string_view bytes, bool utf8) {
  std::string text = "\"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    const auto u = static_cast<unsigned char>(c);
    const std::string_view rest = bytes.substr(i);
    if (utf8 && (rest.starts_with(lineSeparator) || rest.starts_with(paragraphSeparator))) {
      text += rest.starts_with(lineSeparator) ? "\\u2028" : "\\u2029";
      i += 2;
    } else if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if ((u >= 0x20 && u < 0x7F) || (utf8 && u >= 0x80)) {
      text += c;
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", u);
      text += escape;
    }
  }
  return text + "\"";
}

}  // namespace

std::string jsonString(std::string_view bytes) { return literal(bytes, false); }

std::string jsonText(std::string_view utf8) { return literal(utf8, true); }

}  // namespace kelbar
