// JSON text for the page: strings built from bytes, each byte one character (U+0000 to U+00FF), so
// that the page gets every byte of kelbar's output back exactly.
#pragma once

#include <string>
#include <string_view>

namespace kelbar {

// The bytes as a JSON string literal, quotes included.
std::string jsonString(std::string_view bytes);

}  // namespace kelbar
