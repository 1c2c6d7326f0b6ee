// What the page shows of a file: kelbar-inspect's verdict on its bytes, as JSON.
#pragma once

#include <string>
#include <string_view>

namespace kelbar {

// The file's bytes are inspected in memory, exactly as kelbar-inspect inspects a stream; name is
// used only in the report text. Fields: tooLong, problem, whole, leadMatch, failedRecord, fault,
// leadBytes, goesOn, after, header {name, year, latitude, longitude, timeZone, fileType}, report.
// after, for a whole file (else null): {kind, bytes}, kind one of "nothing", "furtherRecord",
// "cutRecord", "otherBytes", "afterEndMarker"; bytes follow the 24th record, a layout-3 end
// marker right after it not counted. goesOn: kind is not "nothing".
std::string inspectionJson(std::string_view name, std::string_view bytes);

}  // namespace kelbar
