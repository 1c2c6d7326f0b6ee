// The CSV report: its cells (a name that starts like a formula stays text, quotes and commas are
// quoted, a negative number stays a number, the output named only where there is one), and its rows
// written in the files' order as the files end, up to the first write that fails.
#include <gtest/gtest.h>

#include "batch/batch_report.h"
#include "batch/disk_errors.h"
#include "batch/kept_report.h"
#include "batch/report_file.h"
#include "convert/messages.h"

namespace kelbar::batch {
namespace {

// The header's words as a first record holds them: the weather name's 20 bytes in five words.
HeaderSummaryValues header(std::string_view name, std::string_view fileType) {
  HeaderSummaryValues v{};
  for (std::size_t i = 0; i < 20; ++i) {
    const auto byte = static_cast<std::uint32_t>(static_cast<unsigned char>(i < name.size() ? name[i] : ' '));
    auto& word = v.nameAndYear[i / 4];
    word = static_cast<std::int32_t>(static_cast<std::uint32_t>(word) | byte << (8 * (i % 4)));
  }
  v.nameAndYear[5] = 1987;
  v.latitude = -44.12f;
  v.longitude = 123.22f;
  v.timeZone = -8;
  v.fileType = fileType;
  return v;
}

TEST(BatchReport, CellsThatAFormulaOrAQuoteWouldBreak) {
  FileOutcome o;
  o.kind = OutcomeKind::converted;
  o.to = 4;
  o.input = FileFindings{};
  o.input->wholeLayout = LayoutType::lahey;
  o.input->header = header("  @SITE, OR", "60-bit, Solar Data on File");
  o.step.notExact = "has \"so\", plainly";
  o.outputShown = "out/=HYPERLINK(1).wth";
  EXPECT_EQ(csvRow("=HYPERLINK(1).wth", o),
            "'=HYPERLINK(1).wth,4 Lahey,Converted,\"It was in layout 4 but has \"\"so\"\", plainly: converted as "
            "out/=HYPERLINK(1).wth \xC2\xB7 checked: layout 4, all 24 records complete.\",out/=HYPERLINK(1).wth,"
            "\"'@SITE, OR\",1987,-44.12,123.22,-8,\"60-bit, Solar Data on File\"\r\n");
}

// Cell k (from 0) of a row, its quotes undone: a comma between quotes is the cell's.
std::string cell(const std::string& row, int k) {
  std::string text;
  bool quoted = false;
  for (std::size_t i = 0; i < row.size() && row[i] != '\r'; ++i) {
    if (row[i] == '"') {
      if (quoted && i + 1 < row.size() && row[i + 1] == '"') {
        if (k == 0) text += '"';
        ++i;
      } else {
        quoted = !quoted;
      }
    } else if (row[i] == ',' && !quoted) {
      if (k-- == 0) return text;
    } else if (k == 0) {
      text += row[i];
    }
  }
  return text;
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
    o.to = 3;
    o.outputShown = "out/a.wth";
    EXPECT_EQ(cell(csvRow("in/a.wth", o), 4), r.named ? "out/a.wth" : "") << r.what;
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
