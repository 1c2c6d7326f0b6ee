// The plain-text block that kelbar-inspect prints for one file.
#pragma once

#include <string>

#include "identify/identification.h"

namespace kelbar {

// Lines end with LF; the block has no trailing empty line.
std::string identificationReport(const std::string& name, const Identification& identification);
// The block's first line for a file that is not whole, without the name: "not whole: it starts as
// layout 1 (Liant/RM), and record 17 fails there: end of file", what kelbar-batch says of such a file.
std::string reportReason(const Identification& identification);

// Bytes that are not printable ASCII shown as \xHH, and the backslash as \\.
std::string escapedText(std::string_view bytes);

// The header of a first record as the report shows it: each field edited as kelbar's header
// summary edits it, without the blanks around it; the weather name escaped as above.
struct HeaderTexts {
  std::string name, year, latitude, longitude, timeZone, fileType;
};
HeaderTexts headerTexts(const WeatherRecord& first);

// The four bytes of a little-endian value, as "38 18 00 00".
std::string hexBytes(std::int32_t value);

// "layout 3 (Microsoft)", and the reason a record fails ("end of file", ...), as the report says.
std::string layoutDescription(LayoutType layout);
std::string faultDescription(RecordFault fault);

// What follows the 24th record of a whole file in that layout, as the report says it after
// "after the 24th record: ": "nothing", "a further record, cut short (5999 bytes), ...".
std::string followingDescription(LayoutType layout, const Following& after);

}  // namespace kelbar
