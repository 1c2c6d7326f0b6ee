// UTF-8 decoding.
#include "frame/utf8.h"

namespace kelbar {

// Decodes UTF-8 by lead byte, continuation bytes and a final range check. isValidUtf8 and
// Utf16Stream::convert walk their text by the returned length, which is at least 1, so their loops
// advance; after an invalid byte decoding resumes at the very next one. Only convert keeps state
// between calls, so one stream object must be given the pieces in order.
Utf8Character firstUtf8Character(std::string_view bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return {Utf8Character::whole, lead, 1};
  std::size_t length;
  char32_t value;
  // The smallest value that needs this length; a result below it is an overlong form.
  char32_t least;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1F, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0F, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07, least = 0x10000;
  } else {
    return {Utf8Character::invalid, 0, 1};
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == bytes.size()) {
      // Cut short: whole only if what has come so far could still begin a valid character.
      const char32_t soFar = value << (6 * (length - i));
      // soFar and most bound what the missing bytes can still give: E0 80 reaches 0x3F at most,
      // below 0x800, so it is invalid at once and not kept as incomplete.
      const char32_t most = soFar | ((char32_t{1} << (6 * (length - i))) - 1);
      if (most < least || soFar > 0x10FFFF || (soFar >= 0xD800 && soFar <= 0xDFFF && length == 3 && i > 1))
        return {Utf8Character::invalid, 0, 1};
      return {Utf8Character::incomplete, 0, i};
    }
    if ((byte(i) & 0xC0) != 0x80) return {Utf8Character::invalid, 0, 1};
    // Six bits a byte: E2 82 AC gives 2, then 0x82, then 0x20AC.
    value = (value << 6) | (byte(i) & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return {Utf8Character::invalid, 0, 1};
  return {Utf8Character::whole, value, length};
}

bool isValidUtf8(std::string_view bytes) {
  while (!bytes.empty()) {
    const Utf8Character c = firstUtf8Character(bytes);
    if (c.kind != Utf8Character::whole) return false;
    bytes.remove_prefix(c.length);
  }
  return true;
}

std::u16string Utf16Stream::convert(std::string_view bytes) {
  std::string text = pending_ + std::string(bytes);
  pending_.clear();
  std::u16string out;
  std::string_view rest = text;
  while (!rest.empty()) {
    const Utf8Character c = firstUtf8Character(rest);
    if (c.kind == Utf8Character::incomplete) {
      pending_ = rest;
      break;
    }
    const char32_t value = c.kind == Utf8Character::whole ? c.value : U'\uFFFD';
    if (value >= 0x10000) {
      // A surrogate pair: U+1F600 less 0x10000 is 0xF600, which gives D83D and DE00.
      out.push_back(static_cast<char16_t>(0xD800 + ((value - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((value - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(value));
    }
    rest.remove_prefix(c.length);
  }
  return out;
}

}  // namespace kelbar
