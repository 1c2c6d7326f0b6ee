// kelbar-inspect's text on standard output and standard error: every line ends as this system's
// text lines do (CR LF on Windows, LF elsewhere), and each piece is written at once. kelbar-batch
// writes through its own batch/batch_output.h, which takes the line ends from withLineEnds here.
#pragma once

#include <string>
#include <string_view>

namespace kelbar {

// text with each LF replaced by lineEnd.
std::string withLineEnds(std::string_view text, std::string_view lineEnd);

// To standard output; a failed write is remembered for reportFailed.
void writeReport(std::string_view text);
bool reportFailed();

// To standard error; the result changes nothing.
void writeProblem(std::string_view text);

}  // namespace kelbar
