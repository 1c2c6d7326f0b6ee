// Byte streams under the record layouts: where a reader takes bytes and a writer puts them.
#pragma once

#include <cstddef>
#include <span>

#include "frame/error_condition.h"

namespace kelbar {

class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Moves the next n bytes to destination, or drops them when destination is null. At the end of
  // the data it returns endOfFile, the bytes moved so far staying where they are.
  virtual ErrorCondition take(std::byte* destination, std::size_t n) = 0;
  // The bytes already read ahead into the source's own buffer, for the caller to look at in place
  // and then skip; empty where the source has none, and take() is then the way.
  virtual std::span<const std::byte> ahead() { return {}; }
  virtual void skip(std::size_t) {}
};

class RecordSink {
 public:
  virtual ~RecordSink() = default;
  virtual ErrorCondition put(const std::byte* bytes, std::size_t n) = 0;
  // The free part of the sink's own buffer, for the caller to fill in place and then commit: the
  // first n bytes of it count as put, in order, before anything put later. Empty where the sink
  // has no buffer of its own, and put() is then the way.
  virtual std::span<std::byte> space() { return {}; }
  virtual ErrorCondition commit(std::size_t) { return ErrorCondition::none; }
};

}  // namespace kelbar
