// The CSV report: one row per file, with the page's columns and words.
#pragma once

#include <string>
#include <vector>

#include "batch/file_outcome.h"

namespace kelbar::batch {

struct ReportRow {
  std::string file;
  FileOutcome outcome;
};

// UTF-8 with a byte order mark (so that a spreadsheet on Windows reads it as UTF-8), lines ended by
// CR LF, and a text cell that starts like a formula kept as text by a leading apostrophe.
std::string csvReport(const std::vector<ReportRow>& rows);

}  // namespace kelbar::batch
