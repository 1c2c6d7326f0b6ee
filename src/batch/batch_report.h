// The CSV report: one row per file, with the page's columns and words.
#pragma once

#include <string>
#include <vector>

#include "batch/file_outcome.h"

namespace kelbar::batch {

// The report is UTF-8 with a byte order mark (so that a spreadsheet on Windows reads it as UTF-8),
// its lines ended by CR LF, and a text cell that starts like a formula kept as text by a leading
// apostrophe. The header line, then one row per file.
std::string csvHeader();
std::string csvRow(const std::string& file, const FileOutcome& outcome);

}  // namespace kelbar::batch
