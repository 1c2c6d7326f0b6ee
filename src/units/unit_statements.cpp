// The program's unit table.
#include "units/unit_statements.h"

#include "frame/program_exit.h"
#include "units/unit_table.h"

namespace kelbar {

UnitTable& theUnitTable() {
  static ConsolePrompt prompt;
  static UnitTable table{systemFileSystem(), prompt};
  return table;
}

void resetUnitTable() { theUnitTable().reset(); }

void createUnitTable() {
  theUnitTable();
  registerEndOfRunAction(&closeAllUnits);
}

void openUnit(std::int16_t unit, std::string_view fileName, UnitForm form, UnitStatus status) {
  theUnitTable().open(unit, fileName, form, status);
}

void closeUnit(std::int16_t unit) { theUnitTable().close(unit); }

void rewindUnit(std::int16_t unit) { theUnitTable().rewind(unit); }

void writeUnit(std::int16_t unit, std::span<const TransferItem> items, std::size_t total) {
  theUnitTable().write(unit, items, total);
}

int readUnit(std::int16_t unit, std::span<const TransferItem> items, bool wantsIostat) {
  return theUnitTable().read(unit, items, wantsIostat);
}

void closeAllUnits() { theUnitTable().closeAll(); }

}  // namespace kelbar
