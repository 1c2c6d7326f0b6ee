// What became of one file of a run, decided by the per-file step and said by the run's printer:
// the reason on standard error in kelbar-inspect's words, the row of the report in the verdict words.
#pragma once

#include <optional>
#include <string>

#include "batch/batch_disk.h"
#include "convert/memory_conversion.h"
#include "identify/checked_output.h"
#include "identify/identification.h"
#include "identify/identification_report.h"
#include "identify/verdict_words.h"

namespace kelbar::batch {

enum class OutcomeKind {
  converted,     // written by kelbar's run, checked and renamed to its name
  copied,        // already kelbar's bytes in the layout: copied unchanged, checked and renamed
  alreadyThere,  // its output name holds exactly the bytes this run would write
  notConverted,  // any reason: the file, its output's place, the disk
  notStarted,    // the disk was full before its turn
  wouldConvert,  // a dry run: it would be converted (its output name is free)
  wouldCopy,     // a dry run: it would be copied unchanged, being kelbar's bytes in the layout already
};

struct FileOutcome {
  OutcomeKind kind = OutcomeKind::notStarted;
  std::string reason;  // for notConverted: what follows "PATH: " on standard error
  Verdict verdict;     // the report's verdict and details
  std::optional<int> inputLayout;
  std::optional<HeaderTexts> header;
  std::string outputShown;  // the output's name as the report gives it
  bool stopsRun = false;    // the disk is full: no further file can be written
  // For an output whose name Windows takes for a device (aux.wth): "OUTPUT: Windows takes this name
  // for a device: rename it before use", on standard error and in the report's details.
  std::string deviceNameNote;
};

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
