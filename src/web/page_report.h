// A line of the page's CSV report, made by the core from the row's facts as the page's worker
// hands them over, so that the page's report and kelbar-batch's are one and the same bytes.
#pragma once

#include <string>
#include <string_view>

namespace kelbar {

// fields: texts one after another, each as its length in four little-endian bytes and then its
// UTF-8 bytes (so that a name may hold any character, NUL too): the file, the verdict's badge, its
// details and the output file, then, when record 1 was read whole, the header's six texts (name,
// year, latitude, longitude, time zone, file type). inputLayout: a whole file's layout, 0 for none.
// Empty when the fields are not 4 or 10 such texts or inputLayout is not 0 to 4: the page's mistake.
std::string pageReportLine(std::string_view fields, int inputLayout);

}  // namespace kelbar
