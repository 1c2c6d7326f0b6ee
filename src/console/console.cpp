// The program's console on standard output.
#include "console/console.h"

#include <cstdlib>

#include "console/format_walk.h"
#include "frame/run.h"
#include "frame/run_time_error.h"

namespace kelbar {
namespace {

ConsoleOutput& theConsole() {
  Run* run = currentRun();
  if (run == nullptr || run->console == nullptr) std::abort();  // a console statement outside a run with a console
  return run->console->output;
}

}  // namespace

RunConsole::RunConsole(Run& run) : run(run) {
  run.console = this;
  run.setPreStopAction(&writePendingLineEnd);
  run.registerEndOfRunAction(&closeConsole);
}

RunConsole::~RunConsole() { run.console = nullptr; }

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
