// kelbar-batch's standard streams.
#include "batch/batch_output.h"

#include <string>

#include "command_line/program_output.h"
#include "frame/platform.h"
#include "frame/raw_output.h"

namespace kelbar::batch {

// Text takes the system's line ends and goes out in one call. Only standard output tells whether
// it worked, and success needs both no error and the full length after conversion. processText
// offers these functions as a RunText.
bool writeOut(std::string_view text) {
  const std::string bytes = withLineEnds(text, platform::textLineEnd);
  const WriteOutcome outcome = writeWhole(platform::standardOutput, bytes.data(), bytes.size());
  return outcome.error == 0 && outcome.written == bytes.size();
}

void writeError(std::string_view text) { writeErrorRaw(withLineEnds(text, platform::textLineEnd)); }

void writeErrorRaw(std::string_view bytes) { writeIgnoringResult(platform::standardError, bytes); }

RunText& processText() {
  class ProcessText final : public RunText {
   public:
    bool out(std::string_view text) override { return writeOut(text); }
    void err(std::string_view text) override { writeError(text); }
    void errRaw(std::string_view bytes) override { writeErrorRaw(bytes); }
  };
  // Built at the first call and kept until the process exits, so the returned reference stays
  // valid for a whole run.
  static ProcessText text;
  return text;
}

}  // namespace kelbar::batch
