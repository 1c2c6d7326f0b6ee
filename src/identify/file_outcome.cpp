// An outcome's facts taken from the identification and the checked-output step, keeping no bytes.
#include "identify/file_outcome.h"

namespace kelbar {

FileFindings findingsOf(const Identification& in, std::uint64_t size) {
  FileFindings f{size, in.problem, in.leadMatch, in.wholeLayout, in.failedRecord, in.fault, in.leadValue,
                 in.afterRecords, std::nullopt};
  // The first record was read whole: in a whole file, and in one that fails past it.
  if (in.wholeLayout || (in.leadMatch && in.failedRecord > 1)) f.header = headerSummaryValues(in.firstRecord);
  return f;
}

Identification identificationOf(const FileFindings& f) {
  Identification in;
  in.problem = f.problem;
  in.leadMatch = f.leadMatch;
  in.wholeLayout = f.wholeLayout;
  in.failedRecord = f.failedRecord;
  in.fault = f.fault;
  in.leadValue = f.leadValue;
  in.afterRecords = f.afterRecords;
  return in;
}

StepFacts stepFactsOf(const CheckedOutput& c) {
  StepFacts s{c.end, c.notExact, c.difference, c.run.completed(), c.run.status, {}};
  if (!s.runCompleted) s.printed = c.run.report.empty() ? c.run.console : c.run.report;
  return s;
}

}  // namespace kelbar
