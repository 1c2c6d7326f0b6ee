// The console's output side: records, carriage control and the pending line end.
#pragma once

#include <string>
#include <string_view>

#include "console/byte_sink.h"

namespace kelbar {

class ConsoleOutput {
 public:
  explicit ConsoleOutput(ByteSink& sink) : sink_(sink) {}

  void beginRecord();
  void place(std::string_view characters);
  // Writes the record: its carriage-control prefix, then its text from the second character on.
  ErrorCondition endRecord();
  // CR LF when a line end is pending; it stays pending.
  ErrorCondition writePendingLineEnd();

  bool pendingLineEnd() const { return pendingLineEnd_; }

 private:
  ByteSink& sink_;
  std::string record_;  // held whole, so a record of any length is written as one line
  bool pendingLineEnd_ = false;
};

// The bytes written in front of a record, chosen by its first character and the pending line end.
std::string_view carriageControlPrefix(char control, bool pendingLineEnd);

}  // namespace kelbar
