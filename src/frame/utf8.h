// UTF-8 read character by character: validity, and text handed on in pieces as UTF-16 (the
// Windows console takes UTF-16; names travel in UTF-8 everywhere else).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kelbar {

struct Utf8Character {
  enum Kind { whole, incomplete, invalid } kind;
  char32_t value;      // the code point of a whole character
  std::size_t length;  // bytes taken: the character's, or 1 for an invalid byte, or all for an incomplete one
};

// The first character of bytes (which must not be empty): whole, cut short by the end of the
// bytes, or an invalid byte (overlong forms, surrogates and values past U+10FFFF included).
Utf8Character firstUtf8Character(std::string_view bytes);

bool isValidUtf8(std::string_view bytes);

// UTF-8 arriving in pieces, turned into UTF-16: a character split between two pieces is completed
// by the next one, and a byte that is not UTF-8 becomes U+FFFD.
class Utf16Stream {
 public:
  std::u16string convert(std::string_view bytes);

 private:
  std::string pending_;  // the start of a character whose end has not arrived
};

}  // namespace kelbar
