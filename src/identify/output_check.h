// The one test an output passes before anyone is given it: its bytes are exactly those kelbar
// writes, in the layout chosen, for the input's 24 record bodies. kelbar-batch and the page both
// judge their outputs, and files already in the layout, by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/layouts.h"
#include "identify/identification.h"

namespace kelbar {

// The size of a file kelbar writes in the layout: 24 framed records and the layout's lead and end.
std::uint64_t exactFileSize(LayoutType layout);

// What an identified file is short of being kelbar's own bytes in layout `to` with those bodies;
// empty when it is exactly them. In words that follow "it ": "is not a whole file in layout 3",
// "holds other weather data than the input", "lacks the end marker that ends layout 3", ...
std::string differenceFromExact(const Identification& file, std::string_view fileBodies, std::uint64_t size,
                                LayoutType to, std::string_view inputBodies);

struct ExactCheck {
  Identification identification;
  RecordBodies bodies;  // its 24 record bodies when it is whole
  std::string problem;  // differenceFromExact, empty when the bytes are exactly kelbar's
  bool exact() const { return problem.empty(); }
};

// Identifies the bytes and tells whether they are exactly kelbar's output in layout `to` for a file
// whose record bodies are inputBodies. The bytes are lent and handed back unchanged.
ExactCheck checkExact(std::vector<std::byte>& bytes, LayoutType to, std::string_view inputBodies);

}  // namespace kelbar
