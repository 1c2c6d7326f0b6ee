// Each outcome in the run's words, the summary from the counts, and the progress line redrawn at
// most five times a second.
#include "batch/run_printer.h"

#include "batch/progress_line.h"
#include "batch/system_disk.h"
#include "command_line/shown_name.h"
#include "identify/verdict_words.h"

namespace kelbar::batch {
namespace {

// The shortest time between two drawings of the progress line. The constructor sets drawn_ this
// far before start_, so the first call of progress draws at once.
constexpr auto progressInterval = std::chrono::milliseconds(200);

}  // namespace

// Takes one outcome into the counts. It leaves files alone, which the printer's constructor sets,
// and leftTemporaries, which finish sets.
void RunCounts::add(const FileOutcome& o) {
  // Counted beside the kind, not instead of it: a converted file with such a note adds to both
  // converted and deviceNames.
  if (!o.deviceNameNote.empty()) ++deviceNames;
  switch (o.kind) {
    case OutcomeKind::converted:
    case OutcomeKind::wouldConvert: ++converted; break;
    case OutcomeKind::copied:
    case OutcomeKind::wouldCopy: ++copied; break;
    case OutcomeKind::alreadyThere: ++alreadyThere; break;
    case OutcomeKind::notConverted: ++notConverted; break;
    case OutcomeKind::notStarted: ++notStarted; break;
  }
}

// The converted, copied and not converted counts are given even at 0; the others appear only above
// 0.
std::string summaryLine(const RunCounts& c, int to, bool dryRun) {
  const std::string would = dryRun ? " would be" : "";
  std::string line = countText(c.files, "file", "files") + ": " + numberText(c.converted) + would + " converted, " +
                     numberText(c.copied) + would + " copied (already in layout " + std::to_string(to) + ")";
  if (c.alreadyThere > 0) line += ", " + numberText(c.alreadyThere) + " already there";
  line += ", " + numberText(c.notConverted) + (dryRun ? " would not be" : " not") + " converted";
  if (c.notStarted > 0) line += ", " + numberText(c.notStarted) + " not started";
  if (c.deviceNames > 0)
    line += ", " + numberText(c.deviceNames) + (dryRun ? " would be" : "") +
            (c.deviceNames == 1 ? " named as a Windows device" : " named as Windows devices");
  if (c.leftTemporaries > 0)
    line += "; " + countText(c.leftTemporaries, "temporary file", "temporary files") + " of killed runs removed";
  return line;
}

std::string planLine(const std::string& path, const FileOutcome& o, int to) {
  const std::string output = shownName(o.outputShown);
  switch (o.kind) {
    case OutcomeKind::wouldConvert: return shownName(path) + ": would convert to " + output;
    case OutcomeKind::wouldCopy:
      return shownName(path) + ": would copy (already in layout " + std::to_string(to) + ") to " + output;
    case OutcomeKind::alreadyThere: return shownName(path) + ": already there as " + output;
    default: return {};
  }
}

// Quiet also turns the progress line off, so lineLength_ then stays 0 and eraseProgress writes
// nothing. drawn_ is computed from start_, which must stay declared before it.
RunPrinter::RunPrinter(RunText& text, std::size_t files, int to, bool quiet, bool progress, bool dryRun)
    : text_(text), to_(to), quiet_(quiet), drawProgress_(progress && !quiet), dryRun_(dryRun),
      drawn_(start_ - progressInterval) {
  counts_.files = files;
}

// Called before a line goes to standard error, so that the line does not run into the progress
// text. A length of 0 means that none is drawn, so a second call does nothing.
void RunPrinter::eraseProgress() {
  if (lineLength_ > 0) text_.errRaw(progressErase(lineLength_));
  lineLength_ = 0;
}

void RunPrinter::problem(const InputProblem& p) {
  eraseProgress();
  text_.err(shownName(p.path) + ": " + p.reason + "\n");
}

void RunPrinter::file(const std::string& path, const FileOutcome& o) {
  counts_.add(o);
  // Once set it stays set: finish needs to know at the end whether any output stopped the run.
  diskFull_ = diskFull_ || o.stopsRun;
  if (o.kind == OutcomeKind::notConverted) {
    eraseProgress();
    text_.err(shownName(path) + ": " + o.reason + "\n");
  }
  // After one failed write no further plan line is tried, and outWritten_ stays false for finish
  // to see.
  if (dryRun_ && !quiet_ && outWritten_)
    if (const std::string plan = planLine(path, o, to_); !plan.empty()) outWritten_ = text_.out(plan + "\n");
  if (!o.deviceNameNote.empty()) {
    eraseProgress();
    text_.err(o.deviceNameNote + "\n");
  }
}

void RunPrinter::progress(std::size_t done) {
  const Clock::time_point now = Clock::now();
  if (!drawProgress_ || now - drawn_ < progressInterval) return;
  const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now - start_).count());
  const std::string text = progressText(done, counts_.files, counts_.notConverted + counts_.notStarted, seconds);
  text_.errRaw(progressUpdate(text, lineLength_));
  // Kept for the next update or erasure, which must know how much text is on the line.
  lineLength_ = text.size();
  drawn_ = now;
}

bool RunPrinter::finish(std::size_t leftTemporaries, const ReportEnd& report) {
  eraseProgress();
  counts_.leftTemporaries = leftTemporaries;
  // Worded once for both messages below. With 12 files not started, no output having stopped the
  // run and a report error, only the report's line mentions the 12; if an output did stop it, only
  // the disk's line does.
  const std::string notStarted = countText(counts_.notStarted, "file was", "files were") + " not started";
  // The files not started are said once: the disk's when an output found it full, else the report's.
  if (counts_.notStarted > 0 && (diskFull_ || report.error == 0))
    text_.err("kelbar-batch: the disk is full: " + notStarted + "; make room, then run the same command again\n");
  if (report.error != 0)
    text_.err("kelbar-batch: " + shownName(report.path) + ": the report could not be written: " +
              systemReason(report.error) +
              (counts_.notStarted > 0 && !diskFull_
                   ? "; " + notStarted + "; run the same command again once it can be written"
                   : std::string()) +
              "\n");
  // A quiet run counts as summarised with nothing written. A summary that fails here leaves
  // outWritten_ true, which is how the message below tells it from a failed plan line.
  const bool summarised = quiet_ || (outWritten_ && text_.out(summaryLine(counts_, to_, dryRun_) + "\n"));
  if (!summarised)
    text_.err(outWritten_ ? "kelbar-batch: could not write the summary\n"
                           : "kelbar-batch: could not write what the run would do\n");
  return summarised;
}

// Input problems come separately because RunCounts has no place for them. Files copied or already
// there do not spoil a 0; one file not converted gives 1.
int runStatus(const RunCounts& c, std::size_t inputProblems, const ReportEnd& report, bool allSaid) {
  const bool everyFile = inputProblems == 0 && c.notConverted == 0 && c.notStarted == 0;
  return everyFile && report.error == 0 && allSaid ? 0 : 1;
}

}  // namespace kelbar::batch
