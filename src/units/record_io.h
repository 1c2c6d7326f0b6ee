// Byte streams under the record layouts: where a reader takes bytes and a writer puts them.
#pragma once

#include <cstddef>

#include "frame/error_condition.h"

namespace kelbar {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Moves the next n bytes to destination, or drops them when destination is null. At the end of
  // the data it returns endOfFile, the bytes moved so far staying where they are.
  virtual ErrorCondition take(std::byte* destination, std::size_t n) = 0;
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual ErrorCondition put(const std::byte* bytes, std::size_t n) = 0;
};

}  // namespace kelbar
