// The output streams of kelbar-inspect and kelbar-batch: the run-stream sinks kelbar's console
// uses, so a console on Windows is given text and a file or a pipe the bytes.
#include "command_line/program_output.h"

#include "console/run_stream_sink.h"
#include "frame/platform.h"

namespace kelbar {
namespace {

bool failed = false;

}  // namespace

std::string withLineEnds(std::string_view text, std::string_view lineEnd) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    if (c == '\n')
      out += lineEnd;
    else
      out.push_back(c);
  }
  return out;
}

void writeReport(std::string_view text) {
  static RunStreamSink output{platform::standardOutput};
  if (output.put(withLineEnds(text, platform::textLineEnd)) != ErrorCondition::none) failed = true;
}

bool reportFailed() { return failed; }

void writeProblem(std::string_view text) {
  static RunStreamSink error{platform::standardError};
  (void)error.put(withLineEnds(text, platform::textLineEnd));
}

}  // namespace kelbar
