// The progress line on a terminal: one line, rewritten in place, erased at the end.
#pragma once

#include <cstddef>
#include <string>

namespace kelbar::batch {

// "412 of 1,000 files · 2 not converted · 0:07"
std::string progressText(std::size_t done, std::size_t total, std::size_t notConverted, long seconds);

// What rewrites the line: a carriage return, the text, and blanks over what the last line had more.
std::string progressUpdate(const std::string& text, std::size_t lastLength);
// What erases a line of that length.
std::string progressErase(std::size_t lastLength);

}  // namespace kelbar::batch
