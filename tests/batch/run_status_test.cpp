// A run's exit status, decided from what became of it: each thing that went wrong alone makes it 1.
#include <gtest/gtest.h>

#include "batch/run_printer.h"

namespace kelbar::batch {
namespace {

TEST(RunStatus, EachThingThatWentWrongAloneMakesItOne) {
  RunCounts well;
  well.files = 4;
  well.converted = well.copied = well.alreadyThere = 1;
  well.deviceNames = well.leftTemporaries = 1;  // said, but nothing that went wrong
  RunCounts notConverted = well, notStarted = well;
  notConverted.notConverted = 1;
  notStarted.notStarted = 1;
  struct Row {
    const char* what;
    RunCounts counts;
    std::size_t inputProblems;
    int reportError;
    bool allSaid;
    int status;
  };
  const Row rows[] = {
      {"every file ended well", well, 0, 0, true, 0},
      {"a file not converted", notConverted, 0, 0, true, 1},
      {"a file not started", notStarted, 0, 0, true, 1},
      {"an input named that is not there", well, 1, 0, true, 1},
      {"the report not written", well, 0, 5, true, 1},
      {"the summary not written", well, 0, 0, false, 1},
  };
  for (const Row& row : rows)
    EXPECT_EQ(runStatus(row.counts, row.inputProblems, ReportEnd{"r.csv", row.reportError}, row.allSaid), row.status)
        << row.what;
}

}  // namespace
}  // namespace kelbar::batch
