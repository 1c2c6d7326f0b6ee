// What follows the 24th record.
#include "identify/what_follows.h"

#include <algorithm>

#include "convert/weather_input.h"
#include "units/unformatted_framing.h"

namespace kelbar {
namespace {

// Whether the bytes begin as a weather record of the layout begins: its leading marker, or for
// layout 3 a full block (a 6200-byte record never fits in one).
bool startsAsRecord(LayoutType layout, const UnitTable::FollowingBytes& rest) {
  if (layout == LayoutType::microsoft) return rest.first[0] == continuedBlockLength;
  const RecordMarkers& markers = recordMarkersOf(layout);
  return rest.count >= markers.size &&
         std::equal(markers.leading.begin(), markers.leading.begin() + markers.size, rest.first.begin());
}

}  // namespace

std::optional<Following> whatFollows(UnitTable& table, std::int16_t unit, const std::string& name, LayoutType layout,
                                     const UnitTable::FollowingBytes& rest) {
  if (rest.count == 0) return Following{FollowingKind::nothing, 0, layout == LayoutType::microsoft};
  if (layout == LayoutType::microsoft && rest.first[0] == unformattedEndMarker) {
    if (rest.count == 1) return Following{};
    return Following{FollowingKind::afterEndMarker, rest.count - 1};
  }
  WeatherInput input(table, unit, layout, true);
  RecordFault fault = RecordFault::readFailed;
  if (input.open(name).iostat == 0) {
    WeatherRecord record;
    int r = 1;
    while (r <= weatherRecordsPerFile && input.read(record) == RecordFault::none) ++r;
    if (r > weatherRecordsPerFile) fault = input.read(record);
  }
  table.close(unit, true);
  switch (fault) {
    case RecordFault::none: return Following{FollowingKind::furtherRecord, rest.count};
    case RecordFault::readFailed: return std::nullopt;
    case RecordFault::endOfFile:
      if (startsAsRecord(layout, rest)) return Following{FollowingKind::cutRecord, rest.count};
      [[fallthrough]];
    default: return Following{FollowingKind::otherBytes, rest.count};
  }
}

}  // namespace kelbar
