// The current run's unit table.
#include "units/unit_statements.h"

#include <cstdlib>

#include "frame/run.h"

namespace kelbar {
namespace {

// Hands the free-standing unit statements to the unit table of the current run. Creating a
// RunUnits puts its address in the run's units slot, theUnitTable reads it back on each call, and
// destroying it empties the slot. One console prompt, made at first use, serves runs that bring
// none.
ConsolePrompt& consolePrompt() {
  static ConsolePrompt prompt;
  return prompt;
}

}  // namespace

RunUnits::RunUnits(Run& run, RunFiles files)
    : run(run),
      table(files.fileSystem != nullptr ? *files.fileSystem : systemFileSystem(),
            files.prompt != nullptr ? *files.prompt : consolePrompt()) {
  run.units = this;
  // closeAllUnits takes no argument: it finds the table through the slot filled just above.
  run.registerEndOfRunAction(&closeAllUnits);
}

RunUnits::~RunUnits() { run.units = nullptr; }

UnitTable& theUnitTable() {
  Run* run = currentRun();
  if (run == nullptr || run->units == nullptr) std::abort();  // a unit statement outside a run with a unit table
  return run->units->table;
}

void openUnit(std::int16_t unit, std::string_view fileName, UnitForm form, UnitStatus status) {
  theUnitTable().open(unit, fileName, form, status);
}

void writeUnit(std::int16_t unit, std::span<const TransferItem> items, std::size_t total) {
  theUnitTable().write(unit, items, total);
}

void closeAllUnits() { theUnitTable().closeAll(); }

void flushUnit(std::int16_t unit) { theUnitTable().flush(unit); }

}  // namespace kelbar
