// A record's carriage control becomes the bytes written before its text, in the same put.
#include "console/console_output.h"

namespace kelbar {

std::string_view carriageControlPrefix(char control, bool pendingLineEnd) {
  switch (control) {
    case '0': return pendingLineEnd ? "\r\n\r\n" : "\r\n";
    case '1': return "\r\n\f\b \r";
    case '+': return "\r";
    default: return pendingLineEnd ? "\r\n" : "";
  }
}

void ConsoleOutput::beginRecord() { record_.clear(); }

void ConsoleOutput::place(std::string_view characters) { record_ += characters; }

ErrorCondition ConsoleOutput::endRecord() {
  // An empty record is the record of one blank. The prefix takes the place of the control
  // character, so both go out in one write.
  const char control = record_.empty() ? ' ' : record_.front();
  const std::string_view text = record_.empty() ? std::string_view{} : std::string_view(record_).substr(1);
  const std::string_view prefix = carriageControlPrefix(control, pendingLineEnd_);
  std::string bytes;
  bytes.reserve(prefix.size() + text.size());
  bytes.append(prefix).append(text);
  record_.clear();
  pendingLineEnd_ = true;
  return sink_.put(bytes);
}

ErrorCondition ConsoleOutput::writePendingLineEnd() {
  return pendingLineEnd_ ? sink_.put("\r\n") : ErrorCondition::none;
}

}  // namespace kelbar
