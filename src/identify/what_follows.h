// What follows the 24th record of a whole file: nothing, a further record (whole or cut), or other
// bytes, and how many bytes in all. A conversion leaves all of them out.
#pragma once

#include <optional>
#include <string>

#include "identify/identification.h"
#include "units/unit_table.h"

namespace kelbar {

// From the bytes counted after the 24th record, and, when they are more than a layout-3 end
// marker, a second reading of the file on the unit up to a 25th record. Empty when that reading
// fails where the first one did not.
std::optional<Following> whatFollows(UnitTable& table, std::int16_t unit, const std::string& name, LayoutType layout,
                                     const UnitTable::FollowingBytes& rest);

}  // namespace kelbar
