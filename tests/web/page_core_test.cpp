// The page's core on this system: inspection as JSON with its verdict words, conversions run one
// after another exactly as fresh processes would run them, whatever the run before left, and each
// file's outcome for the download.
#include <gtest/gtest.h>

#include "end_to_end/weather_files.h"
#include "identify/json_text.h"
#include "identify/report_cells.h"
#include "web/page_conversion.h"
#include "web/page_inspection.h"
#include "web/page_report.h"
#include "web/page_texts.h"
#include "web/zip_crc.h"

namespace kelbar {
namespace {

using testing::frameFile;
using testing::makeBodies;

// Builds weather files in memory, cuts them short or adds stray bytes, and checks what the page's
// functions answer. The inspection tests search the JSON for exact fragments, so field order and
// wording are part of what they hold fixed. The conversion tests share the fixture's bodies:
// frameFile writes the same bodies in each of the four layouts, so it supplies both the input and
// the expected output. The last test packs a row's texts into length-prefixed fields and compares
// the resulting line with the one reportLine gives directly.
class PageCore : public ::testing::Test {
 protected:
  PageConversion convert(const std::string& input, int from, int to) { return convertBytes(input, from, to); }
  const std::vector<testing::Body> bodies = makeBodies(24, 3);
};

TEST(PageInspection, VerdictsAndHeader) {
  const auto bodies = [] { return makeBodies(24, 3); };
  const std::string whole = inspectionJson("x", frameFile(3, bodies()));
  EXPECT_NE(whole.find(R"("whole":3,"leadMatch":3)"), std::string::npos) << whole;
  EXPECT_NE(whole.find(R"("header":{"name":"TEST SITE 01        ","year":"1987","latitude":"37.77")"), std::string::npos);
  EXPECT_NE(whole.find(R"("goesOn":false,"after":{"kind":"nothing","bytes":0})"), std::string::npos) << whole;
  // A layout 1 record takes 6208 bytes, 6200 of body between two 4-byte lengths. The cut keeps
  // 74501 bytes: twelve whole records, then one length and a single body byte, so the failure
  // falls in record 13.
  const std::string cut = inspectionJson("x", frameFile(1, bodies()).substr(0, 12 * 6208 + 5));
  EXPECT_NE(cut.find(R"("whole":null,"leadMatch":1,"failedRecord":13,"fault":"end of file")"), std::string::npos) << cut;
  EXPECT_NE(cut.find(R"("faultKind":"endOfFile")"), std::string::npos) << cut;
  EXPECT_NE(cut.find(R"("header":{"name":"TEST SITE 01        ")"), std::string::npos) << "record 1 is whole: " << cut;
  // 6000 bytes end inside record 1, so unlike the cut above there is no whole record to take a
  // header from, and the header must be null.
  const std::string first = inspectionJson("x", frameFile(1, bodies()).substr(0, 6000));
  EXPECT_NE(first.find(R"("failedRecord":1,)"), std::string::npos) << first;
  EXPECT_NE(first.find(R"("header":null)"), std::string::npos) << first;
  EXPECT_NE(cut.find(R"("goesOn":false,"after":null)"), std::string::npos) << cut;
  // What follows the 24th record, as kelbar-inspect names it.
  const std::string more = frameFile(3, bodies(), false) + frameFile(3, bodies(), false).substr(1, 5000);
  // The first part leaves out the end marker, and the second skips its own first byte so that its
  // first record follows directly on the 24th. That record stops after 5000 bytes, which makes it
  // a cut record and not just other bytes.
  const std::string cutAfter = inspectionJson("x", more);
  EXPECT_NE(cutAfter.find(R"("goesOn":true,"after":{"kind":"cutRecord","bytes":5000})"), std::string::npos) << cutAfter;
  EXPECT_NE(cutAfter.find(R"(after the 24th record: a further record, cut short (5000 bytes))"), std::string::npos);
  // Here the end marker is present, so the two extra bytes are reported as lying after it.
  const std::string marker = inspectionJson("x", frameFile(3, bodies()) + "ab");
  EXPECT_NE(marker.find(R"("after":{"kind":"afterEndMarker","bytes":2})"), std::string::npos) << marker;
  EXPECT_NE(inspectionJson("x", "ab").find(R"("leadBytes":null)"), std::string::npos);
  // 16,777,217 bytes, one more than 16 MiB: the answer must open with tooLong and carry a verdict
  // of its own.
  const std::string large = inspectionJson("x", std::string((16u << 20) + 1, 'x'));
  EXPECT_TRUE(large.starts_with(R"({"tooLong":true,"verdict":{"state":"tooLarge","badge":"Too large","sentence":"At 17 MB)")) << large;
}

TEST(PageInspection, TheVerdictForEveryLayoutChosen) {
  const auto bodies = makeBodies(24, 3);
  const std::string whole = inspectionJson("x", frameFile(2, bodies) + std::string(10, '\7'));
  // One inspection carries two verdicts: this one for converting to another layout, and "already"
  // for choosing the layout the file is in. The left-out bytes are named here in leftOut, while
  // "already" tells of them in its sentence and keeps leftOut empty.
  EXPECT_NE(whole.find(R"("verdict":{"state":"ready","badge":"Ready","sentence":"Layout 2 (Microway), all 24 records complete: )"
                       R"(ready to convert. After the 24th record come 10 bytes that are no record; a conversion leaves )"
                       R"(them out.","leftOut":"10 bytes after the 24th record were left out.","from":2})"),
            std::string::npos) << whole;
  // In its own layout but with bytes after its records, it is written again, so it is ready, as
  // kelbar-batch's dry run says; only kelbar's own bytes go into the download unchanged.
  EXPECT_NE(whole.find(R"("already":{"state":"ready","badge":"Ready","sentence":"It is in layout 2 but has bytes after )"
                       R"(its 24th record, which kelbar leaves out: ready to convert.","leftOut":"","from":2})"),
            std::string::npos) << whole;
  // Without trailing bytes the same layout needs no run, so the state changes from ready to
  // already and "from" is null.
  const std::string exact = inspectionJson("x", frameFile(2, bodies));
  EXPECT_NE(exact.find(R"("already":{"state":"already","badge":"Already in layout 2","sentence":"It is already in )"
                       R"(layout 2 (Microway): put in the download unchanged.","leftOut":"","from":null})"),
            std::string::npos) << exact;
  // 9000 bytes hold the first record whole and end inside the second, so the layout is still
  // recognised and the verdict can name the failing record.
  const std::string cut = inspectionJson("x", frameFile(4, bodies).substr(0, 9000));
  EXPECT_NE(cut.find(R"("verdict":{"state":"damaged","badge":"Damaged","sentence":"It starts as layout 4 (Lahey), but )"
                     R"(record 2 is)"),
            std::string::npos) << cut;
  EXPECT_NE(cut.find(R"("already":null)"), std::string::npos) << cut;
}

TEST(PageInspection, BytesAfterTheLastRecordAreCounted) {
  const auto bodies = makeBodies(24, 3);
  // Layout 3 is left out because its file closes with an end marker, and bytes behind that are
  // reported under another kind, as PageInspection.VerdictsAndHeader checks.
  for (const int layout : {1, 2, 4}) {
    const std::string tail = inspectionJson("x", frameFile(layout, bodies) + std::string(100, '\7'));
    EXPECT_NE(tail.find(R"("goesOn":true,"after":{"kind":"otherBytes","bytes":100})"), std::string::npos) << layout << tail;
  }
}

TEST(PageTexts, UsageLinesAndCrc) {
  const std::string usage = usageText();
  EXPECT_TRUE(usage.starts_with("useage: KELBAR type1 infile type2 outfile\n")) << usage;
  EXPECT_NE(usage.find("\n                   3 for micro-TELMOR AT - Microsoft FTN\n"), std::string::npos) << usage;
  EXPECT_NE(usage.find("\n                     or m-TELMORv386, KRV/OLQ/ZEMRA/TYB QEB-2\n"), std::string::npos) << usage;
  // The customary check value of CRC-32 for these nine digits.
  EXPECT_EQ(crc32("123456789"), 0xCBF43926u);
  // With no input the all-ones start value meets the all-ones final XOR, which gives 0.
  EXPECT_EQ(crc32(""), 0u);
  // Every length around the eight-byte steps agrees with the byte-at-a-time definition.
  std::string bytes;
  // The string grows by one byte after each check, so n is also its length. Lengths 0 to 39 cover
  // zero to four full eight-byte steps, each with every remainder from 0 to 7.
  for (int n = 0; n < 40; ++n) {
    std::uint32_t c = 0xFFFFFFFFu;
    for (const char b : bytes) {
      c ^= static_cast<unsigned char>(b);
      // Bits leave at the low end; the reversed polynomial is XORed in when the bit shifted out
      // was 1.
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    EXPECT_EQ(crc32(bytes), c ^ 0xFFFFFFFFu) << n;
    bytes += static_cast<char>(n * 37 + 11);
  }
}

TEST_F(PageCore, RunsInARowAreFreshRuns) {
  const std::string input = frameFile(1, bodies);
  const PageConversion first = convert(input, 1, 3);
  EXPECT_EQ(first.status, 0);
  EXPECT_EQ(first.report, "");
  // Comparing inside EXPECT_TRUE keeps a failure from printing two large binary strings.
  EXPECT_TRUE(first.output == frameFile(3, bodies));
  EXPECT_TRUE(first.console.ends_with("\r\nProcessing completed\r\n"));
  // A run stopped by a bad record, one ended by a run-time error, then the first again.
  const PageConversion stopped = convert(input.substr(0, 9000), 1, 3);
  // 9000 bytes give record 1 its 6208 and leave 2792 for record 2. A bad record ends with status
  // 2, a run-time error with status 1.
  EXPECT_EQ(stopped.status, 2);
  EXPECT_TRUE(stopped.console.ends_with("Error in record  2: Incorrect record length for file type Liant/RM \r\n"
                                        "Stop - Program terminated.\r\n\r\n"));
  EXPECT_TRUE(stopped.output == frameFile(3, {bodies[0]})) << "a layout-3 output is finished";
  // Two bytes are too few even for the 4-byte length of record 1, so the run fails on its first
  // read and must not have created an output.
  const PageConversion failed = convert("ab", 1, 3);
  EXPECT_EQ(failed.status, 1);
  EXPECT_EQ(failed.report, "\r\nrun-time error F6501: READ(IN.WTH)\r\n- end of file\r\n");
  EXPECT_FALSE(failed.outputCreated);
  // These runs follow two failed ones. An equal status, console and output show that nothing was
  // carried over from them.
  for (int to = 1; to <= 4; ++to) {
    const PageConversion again = convert(input, 1, to);
    EXPECT_EQ(again.status, 0) << to;
    EXPECT_EQ(again.console, first.console) << to;
    EXPECT_TRUE(again.output == frameFile(to, bodies)) << to;
    // What the page trusts of each run in a row: its status, whether it is offered, and the CRC-32
    // of the very output (the input itself when it is in the layout already).
    const std::string json = outcomeJson(pageOutcome(input, to, "A.WTH"));
    // Choosing layout 1 for a layout 1 input offers the file without a run, although convertBytes
    // above does run for that same pair.
    EXPECT_NE(json.find(to == 1 ? R"("offered":true,"ran":false,)" : R"("offered":true,"ran":true,"status":0,)"),
              std::string::npos)
        << json;
    EXPECT_TRUE(json.ends_with(R"(,"crc32":)" + std::to_string(crc32(frameFile(to, bodies))) + "}")) << json;
  }
}

TEST_F(PageCore, EachFilesOutcomeForTheDownload) {
  const std::string one = frameFile(1, bodies), three = frameFile(3, bodies);
  const PageOutcome converted = pageOutcome(one, 3, "north/A.WTH");
  EXPECT_TRUE(converted.offered && converted.ran);
  EXPECT_TRUE(converted.output == three);
  EXPECT_EQ(converted.verdict.sentence, "Converted as north/A.WTH \xC2\xB7 checked: layout 3, all 24 records complete.");
  EXPECT_TRUE(converted.run.console.ends_with("\r\nProcessing completed\r\n"));

  const PageOutcome kept = pageOutcome(three, 3, "B.WTH");
  EXPECT_TRUE(kept.offered);
  EXPECT_FALSE(kept.ran);
  EXPECT_TRUE(kept.output == three) << "the file itself";
  EXPECT_EQ(kept.verdict.state, VerdictState::alreadyInLayout);
  EXPECT_EQ(kept.verdict.sentence, "Put in the download unchanged as B.WTH \xC2\xB7 checked: layout 3, all 24 records complete.");

  // In the layout but not as kelbar writes it: written again by kelbar's run, and said why.
  const PageOutcome rewritten = pageOutcome(frameFile(3, bodies, false), 3, "E.WTH");
  // Being in the chosen layout is not enough to skip the run: the bytes must also be just what
  // kelbar would write. A missing end marker, or bytes behind it as in the next case, brings a new
  // run.
  EXPECT_TRUE(rewritten.offered && rewritten.ran);
  EXPECT_TRUE(rewritten.output == three) << "with its end marker";
  EXPECT_EQ(rewritten.verdict.sentence,
            "It was in layout 3 but lacks the end marker 82 that ends a layout-3 file, which kelbar writes: converted as "
            "E.WTH \xC2\xB7 checked: layout 3, all 24 records complete.");
  const PageOutcome trailing = pageOutcome(three + "xyz", 3, "F.WTH");
  EXPECT_TRUE(trailing.offered && trailing.output == three) << "the bytes after the end marker left out";

  // ran and offered are independent: a damaged file is run for its console text, but the output is
  // withheld from the download.
  const PageOutcome damaged = pageOutcome(one.substr(0, 9000), 3, "C.WTH");
  EXPECT_TRUE(damaged.ran) << "what kelbar printed is at hand";
  EXPECT_FALSE(damaged.offered);
  EXPECT_EQ(damaged.verdict.state, VerdictState::damaged);
  EXPECT_NE(damaged.run.console.find("Error in record  2"), std::string::npos);

  // Bytes that match no layout are not run at all, so both flags must be false.
  const PageOutcome text = pageOutcome("hello, world", 3, "D.WTH");
  EXPECT_FALSE(text.ran || text.offered);
  EXPECT_EQ(text.verdict.state, VerdictState::notWeather);

  const std::string json = outcomeJson(converted);
  // The middle dot's two UTF-8 bytes stand in an ordinary literal, because a raw one would keep
  // the backslashes as text.
  EXPECT_TRUE(json.starts_with(R"({"verdict":{"state":"converted","badge":"Converted","sentence":"Converted as north/A.WTH )"
                               "\xC2\xB7" R"( checked)")) << json;
  EXPECT_NE(json.find(R"("offered":true,"ran":true,"status":0,)"), std::string::npos) << json;
  EXPECT_TRUE(json.ends_with(R"(,"crc32":)" + std::to_string(crc32(three)) + "}")) << json;
}

// The worker's fields: each text's length in four little-endian bytes, then its bytes.
std::string fields(const std::vector<std::string>& texts) {
  std::string out;
  // "a.wth" becomes 5, 0, 0, 0 and then its five characters. An empty text is four zero bytes.
  for (const std::string& t : texts) out += testing::littleEndian(static_cast<std::int32_t>(t.size())) + t;
  return out;
}

TEST(PageReport, TheRowsFactsReadBackIntoTheCoresLine) {
  const std::string nul("n\0l,.wth", 7);
  // Lengths, not terminators, separate the texts, so a NUL or a comma inside a name does no harm.
  // Layout 0 stands for no layout, and four texts mean a row without a header.
  EXPECT_EQ(pageReportLine(fields({nul, "Refused", "-x", ""}), 0), reportLine({nul, std::nullopt, "Refused", "-x", "", {}}));
  // Ten texts: the same four as in a short row, then the six of the header.
  const std::vector<std::string> whole = {"a.wth", "Converted", "Done.", "a.wth", " N ", "1987", "-1.5", "2.25", "-8", "T"};
  EXPECT_EQ(pageReportLine(fields(whole), 2),
            reportLine({"a.wth", LayoutType::microway, "Converted", "Done.", "a.wth", HeaderTexts{" N ", "1987", "-1.5", "2.25", "-8", "T"}}));
  // The spaces around N are trimmed in the line, and the layout number is written with its name.
  EXPECT_EQ(pageReportLine(fields(whole), 2), "a.wth,2 Microway,Converted,Done.,a.wth,N,1987,-1.5,2.25,-8,T\r\n");
  // What the page could only send by mistake gives no line.
  const std::string five = fields({"a", "b", "c", "d", "e"});
  // Five texts are neither a short row nor a full one, and 5 lies outside layouts 1 to 4. Four
  // one-letter fields take 20 bytes; cut to 14, the third has its length but no text.
  for (const auto& [bytes, layout] : {std::pair{five, 0}, {fields({"a", "b", "c", "d"}), 5},
                                      {fields({"a", "b", "c", "d"}).substr(0, 14), 0}, {std::string("\1\0\0"), 0}})
    EXPECT_EQ(pageReportLine(bytes, layout), "") << bytes.size() << " bytes, layout " << layout;
}

}  // namespace
}  // namespace kelbar
