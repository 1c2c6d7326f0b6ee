// kelbar-batch's text on its standard streams, each line ended as this system's text lines are.
#pragma once

#include <string_view>

namespace kelbar::batch {

// To standard output; false when it could not be written.
bool writeOut(std::string_view text);
// To standard error; the result changes nothing.
void writeError(std::string_view text);
// Bytes as they stand, for the progress line.
void writeErrorRaw(std::string_view bytes);

}  // namespace kelbar::batch
