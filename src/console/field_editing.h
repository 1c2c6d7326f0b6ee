// Field editors: the exact characters of the fields Iw, Fw.d and Aw. Pure functions.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kelbar {

std::string editInteger(std::int32_t value, int width);
std::string editReal(float value, int width, int decimals);
std::string editCharacters(std::string_view bytes, int width);

// The four bytes of an integer item as they stand in memory, least significant first.
std::string integerBytes(std::int32_t value);

}  // namespace kelbar
