// The CSV report's cells: a name that starts like a formula stays text, quotes and commas are
// quoted, a negative number stays a number.
#include <gtest/gtest.h>

#include "batch/batch_report.h"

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

}  // namespace
}  // namespace kelbar::batch
