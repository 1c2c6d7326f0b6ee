// Iw: right-justified decimal digits, a minus sign for negative values, asterisks when too wide.
#include "console/field_editing.h"

namespace kelbar {

std::string editInteger(std::int32_t value, int width) {
  // Widen before negating so that the most negative value has a magnitude too.
  const std::int64_t wide = value;
  std::string text = std::to_string(wide < 0 ? -wide : wide);
  if (wide < 0) text.insert(text.begin(), '-');
  const auto w = static_cast<std::size_t>(width);
  if (text.size() > w) return std::string(w, '*');
  return std::string(w - text.size(), ' ') + text;
}

}  // namespace kelbar
