// The program's file units: the unit table of the current run and the statements on it.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "units/unit.h"
#include "units/unit_table.h"

namespace kelbar {

class Run;

// Where a run's files are and who answers its file-name prompt: the system's files and the console
// for those not given. What is given must outlive the run.
struct RunFiles {
  FileSystem* fileSystem = nullptr;
  FileNamePrompt* prompt = nullptr;
};

// The unit table's part of a run: an empty table on the run's files. Creating it fills the run's
// units slot and registers closeAllUnits as an end-of-run action; it lives as long as the run, and
// what is still connected when it goes is closed without a byte more written.
struct RunUnits {
  explicit RunUnits(Run& run, RunFiles files = {});
  ~RunUnits();
  RunUnits(const RunUnits&) = delete;
  RunUnits& operator=(const RunUnits&) = delete;

  Run& run;
  UnitTable table;
};

// The current run's table.
UnitTable& theUnitTable();

// No status is asked of these: every failure ends the run with a report.
void openUnit(std::int16_t unit, std::string_view fileName, UnitForm form, UnitStatus status);
void writeUnit(std::int16_t unit, std::span<const TransferItem> items, std::size_t total);
void closeAllUnits();
// Writes out what the unit's buffer holds; a failure ends the run with a WRITE report.
void flushUnit(std::int16_t unit);

}  // namespace kelbar
