// Aw: the item's bytes unchanged, blank-padded on the left or cut on the right.
#include "console/field_editing.h"

namespace kelbar {

std::string editCharacters(std::string_view bytes, int width) {
  const auto w = static_cast<std::size_t>(width);
  if (w < bytes.size()) return std::string(bytes.substr(0, w));
  return std::string(w - bytes.size(), ' ') + std::string(bytes);
}

std::string integerBytes(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[static_cast<std::size_t>(i)] = static_cast<char>((u >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace kelbar
