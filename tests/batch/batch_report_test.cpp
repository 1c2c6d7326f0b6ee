// The CSV report: its cells (a name that starts like a formula stays text, quotes and commas are
// quoted, a negative number stays a number, the output named only where there is one), and its rows
// written in the files' order as the files end, up to the first write that fails.
#include <gtest/gtest.h>

#include <sstream>

#include "batch/batch_report.h"
#include "batch/disk_errors.h"
#include "batch/kept_report.h"
#include "batch/report_file.h"

namespace kelbar::batch {
namespace {

TEST(BatchReport, CellsThatAFormulaOrAQuoteWouldBreak) {
  FileOutcome o;
  o.kind = OutcomeKind::converted;
  o.inputLayout = 4;
  o.verdict = {VerdictState::converted, "Converted", "Said \"so\", plainly", {}, {}};
  o.outputShown = "out/=HYPERLINK(1).wth";
  o.header = HeaderTexts{"  @SITE, OR  ", "1987", "-44.12", "123.22", "-8", "60-bit, Solar Data on File"};
  EXPECT_EQ(csvRow("=HYPERLINK(1).wth", o),
            "'=HYPERLINK(1).wth,4 Lahey,Converted,\"Said \"\"so\"\", plainly\",out/=HYPERLINK(1).wth,"
            "\"'@SITE, OR\",1987,-44.12,123.22,-8,\"60-bit, Solar Data on File\"\r\n");
}

// The Output file cell names the file that holds the input in the layout: one this run wrote, one
// already there, or one a dry run would write; a file not converted has none, whatever name its
// output would have had.
TEST(BatchReport, TheOutputCellOfEachEnd) {
  struct Row {
    OutcomeKind kind;
    const char* what;
    bool named;
  };
  const Row rows[] = {{OutcomeKind::converted, "converted", true},
                      {OutcomeKind::copied, "copied", true},
                      {OutcomeKind::alreadyThere, "already there", true},
                      {OutcomeKind::wouldConvert, "would convert", true},
                      {OutcomeKind::wouldCopy, "would copy", true},
                      {OutcomeKind::notConverted, "not converted", false},
                      {OutcomeKind::notStarted, "not started", false}};
  for (const Row& r : rows) {
    FileOutcome o;
    o.kind = r.kind;
    o.verdict = {VerdictState::converted, "Badge", "Details.", {}, {}};
    o.outputShown = "out/a.wth";
    std::istringstream line(csvRow("in/a.wth", o));
    std::string cell;
    for (int k = 0; k < 5; ++k) std::getline(line, cell, ',');
    EXPECT_EQ(cell, r.named ? "out/a.wth" : "") << r.what;
  }
}

using testing::KeptReport;

TEST(ReportRows, EachRowOnceEveryFileBeforeItIsDone) {
  KeptReport report;
  ReportRows rows(&report);
  rows.add(1, "b\n");
  EXPECT_EQ(report.kept, "") << "the first file is not done";
  rows.add(0, "a\n");
  EXPECT_EQ(report.kept, "a\nb\n");
  rows.add(3, "d\n");
  rows.add(4, "e\n");
  EXPECT_EQ(report.kept, "a\nb\n") << "the third file is not done";
  // An interrupt: the rows that wait, in order, without the file in progress; nothing after them.
  rows.writeWaiting();
  EXPECT_EQ(report.kept, "a\nb\nd\ne\n");
  rows.add(2, "c\n");
  rows.add(5, "f\n");
  EXPECT_EQ(report.kept, "a\nb\nd\ne\n");
  EXPECT_EQ(rows.close(), 0);
}

TEST(ReportRows, TheFirstFailureIsKeptAndNothingMoreIsWritten) {
  KeptReport report(1, testing::diskFullError(), testing::ioFailure());
  ReportRows rows(&report);
  rows.add(0, "a\n");
  EXPECT_EQ(rows.error(), 0);
  rows.add(2, "c\n");
  rows.add(1, "b\n");
  EXPECT_EQ(rows.error(), testing::diskFullError());
  rows.add(3, "d\n");
  EXPECT_EQ(report.writes, 2u) << "no write after the one that failed";
  EXPECT_EQ(report.kept, "a\n");
  EXPECT_EQ(rows.close(), testing::diskFullError()) << "the write's error, not the closing's";

  KeptReport unclosed(~std::size_t{0}, 0, testing::ioFailure());
  ReportRows whole(&unclosed);
  whole.add(0, "a\n");
  EXPECT_EQ(whole.close(), testing::ioFailure()) << "a closing that fails";
}

}  // namespace
}  // namespace kelbar::batch
