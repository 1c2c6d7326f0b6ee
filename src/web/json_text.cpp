// JSON string literals.
#include "web/json_text.h"

#include <cstdio>

namespace kelbar {

std::string jsonString(std::string_view bytes) {
  std::string text = "\"";
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      text += '\\';
      text += c;
    } else if (u >= 0x20 && u < 0x7F) {
      text += c;
    } else {
      // Six characters and a NUL fit, since u is at most 0xFF.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04X", u);
      text += escape;
    }
  }
  return text + "\"";
}

}  // namespace kelbar
