// Names shown with their control characters and invalid UTF-8 escaped.
#include "identify/shown_name.h"

#include <cstdio>

#include "frame/platform.h"

namespace kelbar {
namespace {

// The length of the valid UTF-8 sequence at the start of bytes (no overlong form, no surrogate,
// nothing past U+10FFFF), or 0.
std::size_t sequenceLength(std::string_view bytes, char32_t& code) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char b = byte(0);
  // The lead byte gives the length and the first bits; the bytes 80 to C1 and F5 to FF never lead.
  const std::size_t n = b < 0x80 ? 1 : b >= 0xC2 && b <= 0xDF ? 2 : b >= 0xE0 && b <= 0xEF ? 3 : b >= 0xF0 && b <= 0xF4 ? 4 : 0;
  if (n == 0) return 0;
  code = n == 1 ? b : b & (0x7F >> n);
  if (bytes.size() < n) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    code = (code << 6) | (byte(i) & 0x3F);
  }
  const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};  // below these the form is overlong
  if (code < least[n] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return n;
}

void appendEscaped(std::string& text, std::string_view bytes) {
  for (const char c : bytes) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
    text += hex;
  }
}

}  // namespace

std::string shownName(std::string_view name) {
  const bool backslashSeparates = platform::pathSeparators.find('\\') != std::string_view::npos;
  std::string text;
  while (!name.empty()) {
    char32_t code = 0;
    const std::size_t n = sequenceLength(name, code);
    if (n == 0) {
      appendEscaped(text, name.substr(0, 1));
      name.remove_prefix(1);
      continue;
    }
    if (code < 0x20 || (code >= 0x7F && code <= 0x9F))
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
