// Fetches from the current run's argument vector.
#include "frame/arguments.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "frame/run.h"

namespace kelbar {
namespace {

// Outside any run, entry 0 alone, empty.
std::span<const std::string> vector() {
  // Static, because the span returned below points at it after this call has ended.
  static const std::string noProgramName;
  const Run* run = currentRun();
  return run != nullptr ? std::span<const std::string>(run->arguments) : std::span<const std::string>(&noProgramName, 1);
}

// Without the cap, a length of 65535 would be narrowed to -1, the very status of a missing entry.
std::int16_t statusFor(std::size_t length) {
  return static_cast<std::int16_t>(
      std::min<std::size_t>(length, std::numeric_limits<std::int16_t>::max()));
}

}  // namespace

std::int32_t argumentCount() { return static_cast<std::int32_t>(vector().size()); }

std::optional<std::string_view> argumentEntry(std::int32_t n) {
  const auto entries = vector();
  if (n < 0 || static_cast<std::size_t>(n) >= entries.size()) return std::nullopt;
  // The view points into the vector's own string and copies nothing, so it must not outlive that
  // string.
  return entries[static_cast<std::size_t>(n)];
}

void getArgument(std::int16_t n, std::span<char> field, std::int16_t& status) {
  const auto entry = argumentEntry(n);
  if (!entry) {
    status = -1;
    return;
  }
  // A 3-byte entry in a 5-byte field is followed by 2 blanks; a 9-byte entry is cut to 5 with no
  // blanks, and its status of 9, above the field's size, shows the cut.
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
  // No padding here: the string takes the entry's own length.
  field.assign(*entry);
  status = statusFor(entry->size());
}

}  // namespace kelbar
