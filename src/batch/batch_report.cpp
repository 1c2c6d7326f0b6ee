// The CSV report: the core's lines, from each file's outcome.
#include "batch/batch_report.h"

#include "identify/report_cells.h"

namespace kelbar::batch {

// A FileOutcome becomes one report line, with reportHeaderLine and reportLine doing the
// formatting, so the columns are decided there.
std::string csvHeader() { return reportHeaderLine(); }

std::string csvRow(const std::string& file, const FileOutcome& o) {
  const bool hasOutput = o.kind == OutcomeKind::converted || o.kind == OutcomeKind::copied ||
                         o.kind == OutcomeKind::alreadyThere || o.kind == OutcomeKind::wouldConvert ||
                         o.kind == OutcomeKind::wouldCopy;
  std::string details = o.verdict.sentence;
  if (!o.deviceNameNote.empty()) details += " " + o.deviceNameNote + ".";
  // A refused file can carry outputShown too, as convertFile sets it before the later checks; its
  // output cell is left empty all the same.
  ReportRow row{file, std::nullopt, o.verdict.badge, details, hasOutput ? o.outputShown : "", o.header};
  if (o.inputLayout) row.inputLayout = static_cast<LayoutType>(*o.inputLayout);
  return reportLine(row);
}

}  // namespace kelbar::batch
