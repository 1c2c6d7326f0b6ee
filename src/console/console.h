// The program's one console: formatted writes to standard output and its end-of-run duties.
#pragma once

#include <span>

#include "console/format_item.h"

namespace kelbar {

// Creates the console on standard output; hands its pending-line-end action to the stop path and
// registers closeConsole as an end-of-run action.
void createConsole();

// One formatted WRITE to the console; a failed write to standard output ends the run with a report.
void writeFormatted(std::span<const FormatItem> format, std::span<const OutputItem> items = {});

// CR LF when a line end is pending (before the stop message or the file-name prompt).
void writePendingLineEnd();

// The last line end, at the end of the run.
void closeConsole();

// Back to the console of a new run, for tests and fuzzers that run the program more than once.
void resetConsole();

}  // namespace kelbar
