// The program's console on standard output.
#include "console/console.h"

#include "frame/platform.h"

#include "console/console_output.h"
#include "console/fd_sink.h"
#include "console/format_walk.h"
#include "frame/program_exit.h"
#include "frame/run_time_error.h"

namespace kelbar {
namespace {

// Each thread's runs have their own console.
ConsoleOutput& theConsole() {
  thread_local FdSink standardOutput{platform::standardOutput};
  thread_local ConsoleOutput console{standardOutput};
  return console;
}

}  // namespace

void resetConsole() { theConsole().reset(); }

void createConsole() {
  theConsole();
  setPreStopAction(&writePendingLineEnd);
  registerEndOfRunAction(&closeConsole);
}

void writeFormatted(std::span<const FormatItem> format, std::span<const OutputItem> items) {
  const ErrorCondition failure = walkFormat(theConsole(), format, items);
  if (failure != ErrorCondition::none)
    raiseRunTimeError(failure, {StatementKind::write, 0, "CON", false});
}

// The results of these two writes are ignored: they come at the stop message, the prompt or the
// very end, where a failing standard output changes nothing more.
void writePendingLineEnd() { (void)theConsole().writePendingLineEnd(); }

void closeConsole() { (void)theConsole().writePendingLineEnd(); }

}  // namespace kelbar
