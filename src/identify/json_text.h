// JSON string literals, for kelbar-inspect --json and the page: strings built from bytes, each byte
// one character (U+0000 to U+00FF), so that the page gets every byte of kelbar's output back
// exactly; and text for people, in UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace kelbar {

// The bytes as a JSON string literal, quotes included.
std::string jsonString(std::string_view bytes);

// UTF-8 text as a JSON string literal: its characters kept, control characters and the line and
// paragraph separators escaped.
std::string jsonText(std::string_view utf8);

}  // namespace kelbar
