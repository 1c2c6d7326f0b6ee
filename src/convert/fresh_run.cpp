// Starting a run afresh in a process that has run kelbar before.
#include "convert/fresh_run.h"

#include "console/console.h"
#include "frame/arguments.h"
#include "units/unit_statements.h"

namespace kelbar {

void startFreshRun(std::vector<std::string> arguments, ProcessEnd end) {
  resetProgramExit();
  resetConsole();
  resetUnitTable();
  setArgumentVector(std::move(arguments));
  setProcessEnd(end);
  createConsole();
  createUnitTable();
}

}  // namespace kelbar
