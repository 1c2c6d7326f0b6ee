// When a program holds its console window open at the end.
#include "frame/console_window.h"

#include <gtest/gtest.h>

namespace kelbar {
namespace {

// Runs waitsForKeyAtExit over a table of console states, given as the number of programs on the
// console, then whether input and output are usable. The wait is expected only for a count of
// exactly 1 with both true. Most refusing rows break a single condition, so dropping one check
// from the function shows up as a failed row.
TEST(ConsoleWindow, OnlyALoneProgramWaitsForAKey) {
  struct Row {
    const char* started;
    ConsoleAtExit console;
    bool waits;
  };
  const Row rows[] = {
      {"double-clicked in Explorer: a window of its own", {1, true, true}, true},
      {"from cmd or PowerShell, which share its console", {2, true, true}, false},
      {"from a batch file, cmd and a parent shell", {3, true, true}, false},
      {"with no console at all (a service, a pipe from another program)", {0, false, false}, false},
      {"alone, but input redirected: no key to read", {1, false, true}, false},
      {"alone, but output redirected: the request would not be seen", {1, true, false}, false},
      {"no console count, though the handles look like one", {0, true, true}, false},
  };
  for (const Row& row : rows) EXPECT_EQ(waitsForKeyAtExit(row.console), row.waits) << row.started;
}

}  // namespace
}  // namespace kelbar
