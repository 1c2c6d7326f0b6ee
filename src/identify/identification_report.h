// The plain-text block that kelbar-inspect prints for one file.
#pragma once

#include <string>

#include "identify/identification.h"

namespace kelbar {

// Lines end with LF; the block has no trailing empty line.
std::string identificationReport(const std::string& name, const Identification& identification);

// Bytes that are not printable ASCII shown as \xHH, and the backslash as \\.
std::string escapedText(std::string_view bytes);

}  // namespace kelbar
