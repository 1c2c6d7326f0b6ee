// The argument vector: its own copy of the entries, however they were obtained.
#include "frame/arguments.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace kelbar {
namespace {

// Each thread's runs have their own.
std::vector<std::string>& vector() {
  thread_local std::vector<std::string> entries{std::string{}};
  return entries;
}

std::int16_t statusFor(std::size_t length) {
  return static_cast<std::int16_t>(
      std::min<std::size_t>(length, std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

void setArgumentVector(std::vector<std::string> entries) {
  // A system that reports no program name still leaves entry 0 in place, empty.
  if (entries.empty()) entries.emplace_back();
  vector() = std::move(entries);
}

void setArgumentVector(int argc, const char* const* argv) {
  std::vector<std::string> entries;
  for (int i = 0; i < argc; ++i) entries.emplace_back(argv[i] != nullptr ? argv[i] : "");
  setArgumentVector(std::move(entries));
}

std::int32_t argumentCount() { return static_cast<std::int32_t>(vector().size()); }

std::optional<std::string_view> argumentEntry(std::int32_t n) {
  const auto& entries = vector();
  if (n < 0 || static_cast<std::size_t>(n) >= entries.size()) return std::nullopt;
  return entries[static_cast<std::size_t>(n)];
}

void getArgument(std::int16_t n, std::span<char> field, std::int16_t& status) {
  const auto entry = argumentEntry(n);
  if (!entry) {
    status = -1;
    return;
  }
  const std::size_t copied = std::min(entry->size(), field.size());
  std::copy_n(entry->begin(), copied, field.begin());
  std::fill(field.begin() + static_cast<std::ptrdiff_t>(copied), field.end(), ' ');
  status = statusFor(entry->size());
}

void getArgument(std::int16_t n, std::string& field, std::int16_t& status) {
  const auto entry = argumentEntry(n);
  if (!entry) {
    status = -1;
    return;
  }
  field.assign(*entry);
  status = statusFor(entry->size());
}

}  // namespace kelbar
