// The run-time error conditions, their numbers and their message texts.
#pragma once

#include <span>
#include <string_view>

namespace kelbar {

// The number is what a report shows after "F" and what an IOSTAT value receives.
enum class ErrorCondition : int {
  none = 0,
  deviceNotUnformatted = 6202,
  characterItemMismatch = 6205,
  realItemMismatch = 6206,
  integerItemMismatch = 6207,
  formMismatch = 6209,
  invalidUnitNumber = 6314,
  unitNotConnected = 6400,  // a transfer names a unit that no OPEN connected
  afterEndOfFile = 6405,
  openFailed = 6410,  // the file system failed the open for a cause of its own (I/O error, ...)
  invalidOpenRequest = 6412,
  fileConnectedElsewhere = 6413,
  accessDenied = 6414,
  fileExists = 6415,
  fileNotFound = 6416,
  tooManyOpenFiles = 6417,
  noFreeUnit = 6418,
  notUnformattedLayout = 6419,
  writeRefused = 6421,
  deviceFull = 6422,
  readFailed = 6500,
  endOfFile = 6501,
  recordTooShort = 6508,
  fileChanged = 6510,  // the input's size or times differ at the end of the run from its start
  outOfMemory = 6700,
};

struct ErrorConditionEntry {
  ErrorCondition condition;
  std::string_view message;
};

// Every condition but none, in ascending number order.
std::span<const ErrorConditionEntry> errorConditionTable();

// The message text shown after "- " in a report.
std::string_view errorMessage(ErrorCondition condition);

constexpr int errorNumber(ErrorCondition condition) { return static_cast<int>(condition); }

}  // namespace kelbar
