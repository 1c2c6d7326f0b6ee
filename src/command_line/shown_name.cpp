// Names shown with their control characters and invalid UTF-8 escaped.
#include "command_line/shown_name.h"

#include <cstdio>

#include "frame/platform.h"
#include "frame/utf8.h"

namespace kelbar {
namespace {

void appendEscaped(std::string& text, std::string_view bytes) {
  for (const char c : bytes) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
    text += hex;
  }
}

// The characters that steer how a terminal lays text out: the bidirectional embeddings, overrides
// and isolates, the marks LRM, RLM and ALM, which can show a name reversed, and the line and
// paragraph separators, which can break its line.
bool steersLayout(char32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x2028 && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

}  // namespace

std::string shownName(std::string_view name) {
  const bool backslashSeparates = platform::pathSeparators.find('\\') != std::string_view::npos;
  std::string text;
  while (!name.empty()) {
    const Utf8Character c = firstUtf8Character(name);
    if (c.kind != Utf8Character::whole) {  // a byte that is not UTF-8, or a character cut short
      appendEscaped(text, name.substr(0, 1));
      name.remove_prefix(1);
      continue;
    }
    const char32_t code = c.value;
    const std::size_t n = c.length;
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F) || steersLayout(code))
      appendEscaped(text, name.substr(0, n));
    else if (code == '\\' && !backslashSeparates)
      text += "\\\\";
    else
      text.append(name.substr(0, n));
    name.remove_prefix(n);
  }
  return text;
}

}  // namespace kelbar
