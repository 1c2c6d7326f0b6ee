// The program's file units: one unit table on the real file system and the console prompt.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "units/unit.h"

namespace kelbar {

class FileNamePrompt;
class FileSystem;
class UnitTable;

// Creates the empty unit table and registers closeAllUnits as an end-of-run action.
void createUnitTable();
UnitTable& theUnitTable();
// An empty table again, for tests and fuzzers that run the program more than once.
void resetUnitTable();
// The calling thread's runs open their units on these from now on (a new, empty table), instead of
// the system's files and the console prompt. Both must outlive the thread's runs.
void useFilesForRuns(FileSystem& fileSystem, FileNamePrompt& prompt);
// Back to the system's files and the console prompt, with a new, empty table.
void useSystemFilesForRuns();

// No status is asked of these: every failure ends the run with a report.
void openUnit(std::int16_t unit, std::string_view fileName, UnitForm form, UnitStatus status);
void closeUnit(std::int16_t unit);
void rewindUnit(std::int16_t unit);
void writeUnit(std::int16_t unit, std::span<const TransferItem> items, std::size_t total);
void closeAllUnits();
// Writes out what the unit's buffer holds; a failure ends the run with a WRITE report.
void flushUnit(std::int16_t unit);

// With wantsIostat, returns 0, -1 at end of file, or the error number; without, returns 0 or ends the run.
int readUnit(std::int16_t unit, std::span<const TransferItem> items, bool wantsIostat);

}  // namespace kelbar
