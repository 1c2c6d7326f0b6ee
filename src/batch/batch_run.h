// A run of kelbar-batch over its files: the jobs that convert them, and the messages, the progress
// line, the report and the summary in the files' order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/file_outcome.h"
#include "batch/input_list.h"

namespace kelbar::batch {

struct RunCounts {
  std::size_t files = 0, converted = 0, copied = 0, alreadyThere = 0, notConverted = 0, notStarted = 0;
  void add(OutcomeKind kind);
};

// "1,000 files: 980 converted, 15 copied (already in layout 3), 5 not converted", with the files
// already there and those not started named when there are any.
std::string summaryLine(const RunCounts& counts, int to);

// The output names that the run would give twice: for each such file after the first, the input
// that took the name first (empty for the others).
std::vector<std::string> clashingInputs(const std::vector<BatchInput>& files);

// Converts the files and says what became of each; returns the exit status.
int runBatch(const BatchOptions& options, const InputList& inputs);

}  // namespace kelbar::batch
