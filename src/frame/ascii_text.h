// Text compared and trimmed as ASCII bytes, as the run-time library does with file names and
// fields: a blank is a space (a tab is not), a letter's case is that of A-Z and a-z alone.
#pragma once

#include <string_view>

namespace kelbar {

// Leading and trailing blanks removed.
std::string_view trimBlanks(std::string_view text);

// Whether a and b are the same bytes once A-Z and a-z are taken for the same letters.
bool equalIgnoringCase(std::string_view a, std::string_view b);

}  // namespace kelbar
