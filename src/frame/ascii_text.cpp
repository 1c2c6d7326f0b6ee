/*
 * Trims and compares text without consulting the locale or allocating; a trimmed result is a view
 * into the caller's bytes.
 */
#include "frame/ascii_text.h"

namespace kelbar {
namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string_view trimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  // In "  ab " first is 2 and the last non-blank 3, so 2 characters remain.
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

bool equalIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

}  // namespace kelbar
