// The program's one console: formatted writes to standard output and its end-of-run duties.
#pragma once

#include <span>

#include "console/console_output.h"
#include "console/format_item.h"
#include "console/run_stream_sink.h"
#include "frame/platform.h"

namespace kelbar {

class Run;

// The console's part of a run, on the run's standard output. Creating it fills the run's console
// slot, hands the pending-line-end action to the stop path and registers closeConsole as an
// end-of-run action; it lives as long as the run.
struct RunConsole {
  explicit RunConsole(Run& run);
  ~RunConsole();
  RunConsole(const RunConsole&) = delete;
  RunConsole& operator=(const RunConsole&) = delete;

  Run& run;
  RunStreamSink standardOutput{platform::standardOutput};
  ConsoleOutput output{standardOutput};
};

// The statements below act on the current run's console.
// One formatted WRITE to the console; a failed write to standard output ends the run with a report.
void writeFormatted(std::span<const FormatItem> format, std::span<const OutputItem> items = {});

// CR LF when a line end is pending (before the stop message or the file-name prompt).
void writePendingLineEnd();

// The last line end, at the end of the run.
void closeConsole();

}  // namespace kelbar
