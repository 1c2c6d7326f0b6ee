// JSON string literals.
#include "identify/json_text.h"

#include <cstdio>

namespace kelbar {

namespace {

std::string literal(std::string_view bytes, bool utf8) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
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
