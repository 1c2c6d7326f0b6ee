// The CSV report's lines, one per file, the same bytes from kelbar-batch and from the page.
#pragma once

#include <optional>
#include <string>

#include "convert/layouts.h"
#include "identify/identification_report.h"

namespace kelbar {

// What a row says of one file, each text as its teller has it: the cell making is done here.
struct ReportRow {
  std::string file;
  std::optional<LayoutType> inputLayout;  // the layout of a whole file; none for any other
  std::string badge, details, outputFile;
  std::optional<HeaderTexts> header;      // when record 1 was read whole
};

// The report is UTF-8 with a byte order mark (so that a spreadsheet on Windows reads it as UTF-8),
// its lines ended by CR LF. A text cell that starts like a formula (= + - @ TAB CR) is kept as text
// by a leading apostrophe, so that a spreadsheet never runs a name such as "=HYPERLINK(...)"; the
// year, latitude, longitude and time zone stay numbers, "-44.12" among them. A cell holding a comma,
// a quote, CR or LF is quoted.
std::string reportHeaderLine();  // the byte order mark, the column names, CR LF
std::string reportLine(const ReportRow& row);

}  // namespace kelbar
