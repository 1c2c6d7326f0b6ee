// The CSV report's cells, and the report of a batch of files compared byte for byte with
// tests/golden/report.csv, which the page's report of the same files must equal too.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "command_line/shown_name.h"
#include "end_to_end/weather_files.h"
#include "identify/report_cells.h"
#include "identify/verdict_words.h"

namespace kelbar {
namespace {

using testing::frameFile;
using testing::Header;
using testing::makeBodies;

TEST(ReportCells, QuotingFormulasAndNumbers) {
  struct Case {
    const char* what;
    ReportRow row;
    std::string line;
  };
  const HeaderTexts negative{"  -WEST, \"X\"  ", "-1", "-44.12", "-123.22", "-8", "=type"};
  const Case cases[] = {
      {"plain, no header", {"a.wth", LayoutType::lahey, "Ready", "Fine.", "", std::nullopt}, "a.wth,4 Lahey,Ready,Fine.,,,,,,,\r\n"},
      {"each formula start kept as text",
       {"=a", std::nullopt, "+b", "-c", "@d", std::nullopt},
       "'=a,,'+b,'-c,'@d,,,,,,\r\n"},
      {"TAB and CR starts; CR and LF quoted", {"\tt", std::nullopt, "\rr", "x\ny", "p\rq", std::nullopt},
       "'\tt,,\"'\rr\",\"x\ny\",\"p\rq\",,,,,,\r\n"},
      {"negative numbers stay numbers, header texts quoted and trimmed",
       {"x,\"y\"", LayoutType::liantRm, "B", "D", "o", negative},
       "\"x,\"\"y\"\"\",1 Liant/RM,B,D,o,\"'-WEST, \"\"X\"\"\",-1,-44.12,-123.22,-8,'=type\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(reportLine(c.row), c.line) << c.what;
  EXPECT_EQ(reportHeaderLine(),
            "\xEF\xBB\xBF" "File,Input layout,Verdict,Details,Output file,Weather name,Year,Latitude,Longitude,"
            "Time zone,File type\r\n");
}

// The page's rows for a batch converted to layout 3: each weather file's verdict and header from
// the core, as the page takes them; the text file's and the refused name's sentences are the page's
// own.
std::string batchReport() {
  Header south;
  south.name = "-PUNTA ARENAS, CHILE";
  south.latitude = -53.15f;
  south.longitude = -70.92f;
  south.timeZone = -4;
  const Header eugene{"EUGENE OREGON 1987  ", 1987, 44.12f, 123.22f, 8, 4};
  const auto file = [](int layout, const Header& h) { return frameFile(layout, makeBodies(24, 7, h)); };
  struct Input {
    std::string name, bytes, pageSentence;
  };
  const Input inputs[] = {
      {"a.wth", file(1, eugene), ""},
      {"b3.wth", file(3, eugene), ""},
      {"damaged.wth", file(1, eugene).substr(0, 100000), ""},
      {"notes.wth", "hello\n", "This is a text file, not a weather file. Choose the binary .wth file that QEB-2 reads."},
      {"south.wth", file(4, south), ""},
      {"=SUM(A1).wth", file(2, eugene), ""},
      {"Smith, \"Jr\".wth", file(1, eugene), ""},
  };
  std::string csv = reportHeaderLine();
  for (const Input& in : inputs) {
    const Identification id = identifyBytes(in.bytes);
    const Verdict before = inputVerdict(id, 3, in.bytes.size());
    ReportRow row{in.name, id.wholeLayout, before.badge, in.pageSentence.empty() ? before.sentence : in.pageSentence, "", {}};
    if (id.wholeLayout || (id.leadMatch && id.failedRecord > 1)) row.header = headerTexts(id.firstRecord);
    if (before.state == VerdictState::ready || before.state == VerdictState::alreadyInLayout) {
      const Verdict after = before.state == VerdictState::ready ? convertedVerdict(before, 3, in.name)
                                                                : keptVerdict(before, 3, in.name);
      row.badge = after.badge;
      row.details = after.sentence;
      row.outputFile = in.name;
    }
    csv += reportLine(row);
  }
  // An archive's entry whose name holds CR LF is refused, its name shown as kelbar-batch shows one.
  const std::string refused = shownName("cr\r\nlf \"q\", c.wth");
  csv += reportLine({refused, std::nullopt, badgeText(VerdictState::refused, 3),
                     "\"" + refused + "\" has a control character in its name, which no output may carry; it is not opened.",
                     "", std::nullopt});
  return csv;
}

TEST(ReportCells, BatchEqualsTheGoldenReport) {
  std::ifstream in(KELBAR_GOLDEN_REPORT, std::ios::binary);
  ASSERT_TRUE(in) << KELBAR_GOLDEN_REPORT;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(batchReport(), golden.str());
}

}  // namespace
}  // namespace kelbar
