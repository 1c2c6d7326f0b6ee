// What a run says, made from the outcomes in the files' order: a line on standard error for each
// problem, the progress line on a terminal, and the summary. A dry run says on standard output what
// it would do with each file it would not refuse. The report's rows are written as the files end
// (ReportRows); the printer says at the end whether the report could be written.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>

#include "batch/batch_output.h"
#include "batch/file_outcome.h"
#include "batch/input_list.h"

namespace kelbar::batch {

struct RunCounts {  // a dry run's files that would be converted or copied counted as converted or copied
  std::size_t files = 0, converted = 0, copied = 0, alreadyThere = 0, notConverted = 0, notStarted = 0;
  std::size_t deviceNames = 0;      // outputs named as Windows devices
  std::size_t leftTemporaries = 0;  // removed: killed runs had left them
  void add(const FileOutcome& outcome);
};

// "1,000 files: 980 converted, 15 copied (already in layout 3), 5 not converted", with the files
// already there, those not started, the outputs named as Windows devices and the temporary files of
// killed runs removed, when there are any.
// A dry run's: "1,000 files: 980 would be converted, 15 would be copied (already in layout 3), ...".
std::string summaryLine(const RunCounts& counts, int to, bool dryRun = false);
// What a dry run says of a file it would not refuse: "PATH: would convert to OUTPUT", "PATH: would
// copy (already in layout 3) to OUTPUT", "PATH: already there as OUTPUT"; empty for any other.
std::string planLine(const std::string& path, const FileOutcome& outcome, int to);

// The report at the end of a run: its name as given, and 0, or the system's error value of the
// write (or the closing) that failed. No name when no report was asked for.
struct ReportEnd {
  std::string path;
  int error = 0;
};

// The run's exit status, from what became of it: 0 when every input named was found and every file
// was converted, copied or already there, the report is whole and all the run said was written; else 1.
int runStatus(const RunCounts& counts, std::size_t inputProblems, const ReportEnd& report, bool allSaid);

class RunPrinter {
 public:
  RunPrinter(RunText& text, std::size_t files, int to, bool quiet, bool progress, bool dryRun = false);
  void problem(const InputProblem& problem);
  void file(const std::string& path, const FileOutcome& outcome);
  // Redrawn a few times a second at the most.
  void progress(std::size_t done);
  // The last lines: a full disk, a report that could not be written, the summary; whether all that
  // the run said on standard output reached it.
  bool finish(std::size_t leftTemporaries, const ReportEnd& report = {});
  const RunCounts& counts() const { return counts_; }

 private:
  void eraseProgress();

  using Clock = std::chrono::steady_clock;
  RunText& text_;
  RunCounts counts_;
  int to_;
  bool quiet_, drawProgress_, dryRun_;
  bool outWritten_ = true;  // every line for standard output reached it
  bool diskFull_ = false;   // an output found no room: the files not started are said to be the disk's
  Clock::time_point start_ = Clock::now(), drawn_;
  std::size_t lineLength_ = 0;
};

}  // namespace kelbar::batch
