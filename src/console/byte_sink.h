// Where console bytes go: standard output in the program, a string in tests.
#pragma once

#include <string>
#include <string_view>

#include "frame/error_condition.h"

namespace kelbar {

class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Writes all of the bytes, or reports why not.
  virtual ErrorCondition put(std::string_view bytes) = 0;
};

class StringSink final : public ByteSink {
 public:
  ErrorCondition put(std::string_view bytes) override {
    text += bytes;
    return ErrorCondition::none;
  }
  std::string text;
};

}  // namespace kelbar
