// kelbar-batch's text on its standard streams, each line ended as this system's text lines are.
#pragma once

#include <string_view>

namespace kelbar::batch {

// To standard output; false when it could not be written.
bool writeOut(std::string_view text);
// To standard error; the result changes nothing.
void writeError(std::string_view text);
// Bytes as they stand, for the progress line.
void writeErrorRaw(std::string_view bytes);

// Where a run's printer writes: the process's standard streams, or a test's strings.
class RunText {
 public:
  virtual ~RunText() = default;
  virtual bool out(std::string_view text) = 0;     // lines for standard output; false when not written
  virtual void err(std::string_view text) = 0;     // lines for standard error
  virtual void errRaw(std::string_view bytes) = 0;  // the progress line's bytes
};
// The process's streams, through the functions above.
RunText& processText();

}  // namespace kelbar::batch
