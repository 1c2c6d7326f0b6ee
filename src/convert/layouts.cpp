// The layouts' tables (names, headers, lead bytes, record markers), indexed by layout number,
// and the tests of an input against them.
#include "convert/layouts.h"

#include <algorithm>

namespace kelbar {
namespace {

constexpr std::byte b(int v) { return static_cast<std::byte>(v); }

constexpr std::array<RecordMarkers, 4> markers{{
    {{b(0x40), b(0x18), b(0), b(0)}, {b(0x40), b(0x18), b(0), b(0)}, 4},  // 6208
    {{b(0x38), b(0x18), b(0), b(0)}, {b(0x38), b(0x18), b(0), b(0)}, 4},  // 6200
    {{}, {}, 0},                                                          // framed as unformatted records instead
    {{b(0xE1), b(0x60)}, {b(0x60), b(0xE9)}, 2},
}};

std::size_t indexOf(LayoutType layout) { return static_cast<std::size_t>(layout) - 1; }

bool equal(std::span<const std::byte> a, std::span<const std::byte> b) { return std::equal(a.begin(), a.end(), b.begin(), b.end()); }

}  // namespace

std::string_view layoutName(LayoutType layout) { return layoutNames[indexOf(layout)]; }

std::int32_t expectedHeader(LayoutType layout) { return expectedHeaders[indexOf(layout)]; }

std::string_view fileTypeName(std::int32_t word14) {
  // Word 14 plus one counts the entries from one; computed wide so that no value overflows.
  const std::int64_t fileTypeIndex = static_cast<std::int64_t>(word14) + 1;
  if (fileTypeIndex < 1 || fileTypeIndex > static_cast<std::int64_t>(fileTypeNames.size())) return unknownFileTypeName;
  return fileTypeNames[static_cast<std::size_t>(fileTypeIndex - 1)];
}

std::optional<LayoutType> layoutFromTypeField(std::span<const char, 4> field) {
  if (field[0] < '1' || field[0] > '4' || field[1] != ' ' || field[2] != ' ' || field[3] != ' ') return std::nullopt;
  return static_cast<LayoutType>(field[0] - '0');
}

std::int32_t leadValueOf(std::span<const std::byte, 4> lead) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value |= std::to_integer<std::uint32_t>(lead[i]) << (8 * i);
  return static_cast<std::int32_t>(value);
}

bool leadBytesMatch(LayoutType layout, std::span<const std::byte, 4> lead) {
  switch (layout) {
    case LayoutType::liantRm: return leadValueOf(lead) == 6208;
    case LayoutType::microway: return leadValueOf(lead) == 6200;
    case LayoutType::microsoft: return lead[0] == b(0x4B) && lead[1] == b(0x81);
    case LayoutType::lahey: return lead[0] == laheyLeadByte && lead[1] == b(0xE1) && lead[2] == b(0x60);
  }
  return false;
}

const RecordMarkers& recordMarkersOf(LayoutType layout) { return markers[indexOf(layout)]; }

bool recordMarkersValid(LayoutType layout, std::span<const std::byte> leading, std::span<const std::byte> trailing) {
  const RecordMarkers& own = recordMarkersOf(layout);
  const auto ownLeading = std::span(own.leading).first(own.size);
  const auto ownTrailing = std::span(own.trailing).first(own.size);
  if (layout == LayoutType::lahey) return equal(leading, ownLeading) && equal(trailing, ownTrailing);
  // Layouts 1 and 2: the two markers agree, and they are the layout's length.
  return equal(leading, trailing) && equal(leading, ownLeading);
}

}  // namespace kelbar
