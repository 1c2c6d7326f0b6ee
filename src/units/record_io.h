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
  // The place of the next n bytes in the sink's own buffer, counted as put at once, for the caller
  // to fill before anything else is put; null when they do not fit there without a write in
  // between, and put() is then the way.
  virtual std::byte* room(std::size_t) { return nullptr; }
};

}  // namespace kelbar
