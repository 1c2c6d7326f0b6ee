// UTF-8 read character by character: validity, and text handed on in pieces as UTF-16 (the
// Windows console takes UTF-16; names travel in UTF-8 everywhere else).
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>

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
// by the next one. Each run of bytes that are not UTF-8 (the weather name of an old file, in a DOS
// code page) is handed to otherBytes; without it, each such byte becomes U+FFFD.
class Utf16Stream {
 public:
  using OtherBytes = std::function<std::u16string(std::string_view run)>;
  explicit Utf16Stream(OtherBytes otherBytes = {}) : otherBytes_(std::move(otherBytes)) {}

  std::u16string convert(std::string_view bytes);

 private:
  OtherBytes otherBytes_;
  std::string pending_;  // the start of a character whose end has not arrived
};

}  // namespace kelbar
