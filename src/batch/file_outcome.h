// What became of one file of a run (identify/file_outcome.h: facts, said by the run's printer and
// the report in the verdict words), decided by the per-file step, and where its outputs go.
#pragma once

#include <string>

#include "batch/batch_disk.h"
#include "convert/memory_conversion.h"
#include "identify/checked_output.h"
#include "identify/file_outcome.h"

namespace kelbar::batch {

// Where the outputs go: the layout and the output folder; in a dry run, the step ends before its
// first write, with what it would do. And the conversion that makes the outputs (kelbar's run; a
// test gives a faulty one to see the output's check refuse it).
struct OutputTarget {
  int to = 0;
  std::string into;
  bool dryRun = false;
  Converter convert = convertInMemory;
};

// Converts, copies or refuses one file, from its path to its output below target.into.
FileOutcome convertFile(BatchDisk& disk, const std::string& path, const std::string& output, const OutputTarget& target);

// The outcome of a file whose output name another input took first.
FileOutcome clashOutcome(const std::string& output, const std::string& otherInput);
// The outcome of a file not started: the disk was full.
FileOutcome notStartedOutcome();

}  // namespace kelbar::batch
