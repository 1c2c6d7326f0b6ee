// The program's unit table.
#include "units/unit_statements.h"

#include <optional>

#include "frame/program_exit.h"
#include "units/unit_table.h"

namespace kelbar {
namespace {

ConsolePrompt& consolePrompt() {
  static ConsolePrompt prompt;
  return prompt;
}

// Each thread's runs have their own table: on the system's files and the console by default, or
// on what the thread's runs were given.
struct RunUnits {
  FileSystem* fileSystem = nullptr;
  FileNamePrompt* prompt = nullptr;
  std::optional<UnitTable> table;
};

RunUnits& runUnits() {
  thread_local RunUnits units;
  return units;
}

}  // namespace

UnitTable& theUnitTable() {
  RunUnits& u = runUnits();
  if (!u.table)
    u.table.emplace(u.fileSystem ? *u.fileSystem : systemFileSystem(), u.prompt ? *u.prompt : consolePrompt());
  return *u.table;
}

void resetUnitTable() { theUnitTable().reset(); }

void createUnitTable() {
  theUnitTable();
  registerEndOfRunAction(&closeAllUnits);
}

void useFilesForRuns(FileSystem& fileSystem, FileNamePrompt& prompt) {
  RunUnits& u = runUnits();
  u.table.reset();
  u.fileSystem = &fileSystem;
  u.prompt = &prompt;
}

void useSystemFilesForRuns() {
  RunUnits& u = runUnits();
  u.table.reset();
  u.fileSystem = nullptr;
  u.prompt = nullptr;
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

void flushUnit(std::int16_t unit) { theUnitTable().flush(unit); }

}  // namespace kelbar
