// The most bytes any of the programs takes of one file into memory: kelbar-inspect's copy of a
// stream, each file kelbar-batch reads whole (an input, an output it checks), a file on the page.
#pragma once

#include <cstddef>

namespace kelbar {

// Far more than any weather file (151154 bytes whole), so a longer file is refused, not guessed at.
inline constexpr std::size_t wholeFileLimit = std::size_t{16} << 20;

}  // namespace kelbar
