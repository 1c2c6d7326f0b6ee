// The four weather file layouts: names, recognition of an input, and the markers around records.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace kelbar {

enum class LayoutType : int { liantRm = 1, microway = 2, microsoft = 3, lahey = 4 };

inline constexpr std::array<std::string_view, 4> layoutNames{"Liant/RM ", "Microway ", "Microsoft", "Lahey    "};

inline constexpr std::array<std::string_view, 6> fileTypeNames{
    "60-bit, Old format (QEB-1)", "30-bit, Old format (QEB-1)", "60-bit, No Solar Data File",
    "30-bit, No Solar Data File", "60-bit, Solar Data on File", "30-bit, Solar Data on File"};

// Shown when word 14 of the first record names none of the six types.
inline constexpr std::string_view unknownFileTypeName = "Unknown weather file type ";

// The value the first four bytes should have had, shown by the header error message. For layout 4
// it is the lead pair FD E1 taken as a 16-bit value and sign-extended, as layout 3 shows 4B 81.
inline constexpr std::array<std::int32_t, 4> expectedHeaders{6208, 6200, -32437, -7683};

std::string_view layoutName(LayoutType layout);
std::string_view fileTypeName(std::int32_t word14);
std::int32_t expectedHeader(LayoutType layout);

// A type field is one of the digits 1 to 4 followed by three blanks.
std::optional<LayoutType> layoutFromTypeField(std::span<const char, 4> field);

// The first four bytes of a file as a little-endian signed value.
std::int32_t leadValueOf(std::span<const std::byte, 4> lead);

// Whether the first four bytes of the input match its declared layout.
bool leadBytesMatch(LayoutType layout, std::span<const std::byte, 4> lead);

// The markers before and after each record body of the byte-stream layouts 1, 2 and 4.
struct RecordMarkers {
  std::array<std::byte, 4> leading;
  std::array<std::byte, 4> trailing;
  std::size_t size;  // 4, or 2 for layout 4
};
const RecordMarkers& recordMarkersOf(LayoutType layout);

// Whether the markers read around a record are the layout's own.
bool recordMarkersValid(LayoutType layout, std::span<const std::byte> leading, std::span<const std::byte> trailing);

inline constexpr std::byte laheyLeadByte{0xFD};

}  // namespace kelbar
