// The CSV report: the core's lines, from each file's outcome.
#include "batch/batch_report.h"

#include "identify/identification_report.h"
#include "identify/report_cells.h"
#include "identify/verdict_words.h"

namespace kelbar::batch {

// Makes the report's header line and one line per file, filling a ReportRow from the file's
// outcome and leaving the line's form to reportLine.
std::string csvHeader() { return reportHeaderLine(); }

std::string csvRow(const std::string& file, const FileOutcome& o) {
  const Verdict verdict = outcomeVerdict(o);
  std::string details = verdict.sentence;
  if (const std::string note = deviceNameNote(o); !note.empty()) details += " " + note + ".";
  ReportRow row{file, std::nullopt, verdict.badge, details, hasOutput(o) ? o.outputShown : "", std::nullopt};
  // Without an input the layout and header stay std::nullopt; an input may also come without a
  // header.
  if (o.input) {
    row.inputLayout = o.input->wholeLayout;
    if (o.input->header) row.header = headerTexts(*o.input->header);
  }
  return reportLine(row);
}

}  // namespace kelbar::batch
