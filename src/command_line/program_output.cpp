// The output streams of kelbar-inspect and kelbar-batch: the run-stream sinks kelbar's console
// uses, so a console on Windows is given text and a file or a pipe the bytes.
#include "command_line/program_output.h"

#include "console/run_stream_sink.h"
#include "frame/platform.h"

namespace kelbar {
namespace {

// The process's standard output and error, and whether a write to the output failed: one for the
// whole process, as the streams themselves are.
struct ProgramStreams {
  RunStreamSink output{platform::standardOutput};
  RunStreamSink error{platform::standardError};
  bool outputFailed = false;
};

ProgramStreams& programStreams() {
  static ProgramStreams streams;
  return streams;
}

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
  ProgramStreams& streams = programStreams();
  if (streams.output.put(withLineEnds(text, platform::textLineEnd)) != ErrorCondition::none) streams.outputFailed = true;
}

bool reportFailed() { return programStreams().outputFailed; }

void writeProblem(std::string_view text) { (void)programStreams().error.put(withLineEnds(text, platform::textLineEnd)); }

}  // namespace kelbar
