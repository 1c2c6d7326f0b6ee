// Complete conversions: every pair of layouts, the bundled sample, and the console of a whole run.
#include "end_to_end/e2e.h"

#include <cstdio>
#include <filesystem>

namespace kelbar::testing {
namespace {

using Conversion = EndToEnd;

// Converts the same 24 bodies through all sixteen pairs, a layout to itself included, and compares
// each output with the bodies framed directly by frameFile. The reference does not pass through
// the program, so a mistake made alike in reading and writing still shows.
TEST_F(Conversion, EveryPairOfLayouts) {
  const auto bodies = makeBodies(24, 7);
  // Indexed by layout, so entry 0 is unused. Layouts 1 and 2 take 24 * (4 + 6200 + 4) = 148992
  // bytes. Layout 3 splits a body into 48 blocks of 128 bytes and one of 56, each between two
  // length bytes: 24 * 6298 plus a lead and an end byte is 151154. Layout 4 takes 1 + 24 * (2 +
  // 6200 + 2) = 148897.
  const std::size_t sizes[] = {0, 148992, 148992, 151154, 148897};
  for (int from = 1; from <= 4; ++from) {
    const std::string input = frameFile(from, bodies);
    put("in.wth", input);
    for (int to = 1; to <= 4; ++to) {
      const std::string out = "out" + std::to_string(to) + ".wth";
      const RunResult r = kelbar({std::to_string(from), "in.wth", std::to_string(to), out});
      const std::string pair = std::to_string(from) + " to " + std::to_string(to);
      EXPECT_EQ(r.status, 0) << pair;
      EXPECT_EQ(r.out, completedConsole()) << pair;
      EXPECT_EQ(r.err, "") << pair;
      const std::string written = get(out);
      EXPECT_EQ(written.size(), sizes[to]) << pair;
      EXPECT_TRUE(written == frameFile(to, bodies)) << pair;
      EXPECT_TRUE(get("in.wth") == input) << "the input never changes";
      // The same four output names come round for the next input layout, and an output that
      // already exists is refused.
      std::remove(at(out).c_str());
    }
  }
}

// The device names: NUL swallows the output, CON is standard output, where the record bytes come
// as the transfer buffer fills, between the console's records, and the last of them before the
// completion message; nothing is created on disk.
TEST_F(Conversion, DevicesAsOutputAndInput) {
  const auto bodies = makeBodies(24, 17);
  put("in.wth", frameFile(1, bodies));
  RunResult r = kelbar({"1", "in.wth", "2", "nul.wth"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, completedConsole());
  r = kelbar({"1", "in.wth", "4", "Con"});
  const std::string lahey = frameFile(4, bodies);
  auto lines = bannerLines();
  for (const auto& l : summaryLines({})) lines.push_back(l);
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out == consoleText(lines) + lahey + "\r\nProcessing completed\r\n");
  // As an input, NUL ends before the four lead bytes are read, so the run fails before out.wth is
  // created.
  r = kelbar({"1", "NUL", "2", "out.wth"});
  EXPECT_EQ(r.err, report("6501", "READ", "NUL"));
  EXPECT_EQ(r.status, 1);
  // Layout 3 on this device is refused at the open, although layout 2 above completes on it.
  r = kelbar({"1", "in.wth", "3", "nul"});
  EXPECT_EQ(r.err, report("6202", "OPEN", "nul"));
  EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wth"});
}

TEST_F(Conversion, BundledSampleIsTheGeneratorsOutputAndRoundTripsExactly) {
  const RunResult made = runProgram(KELBAR_MAKE_SAMPLE, {at("made.wth")}, {});
  ASSERT_EQ(made.status, 0) << made.err;
  const std::string sample = readFile(KELBAR_SAMPLE);
  ASSERT_EQ(sample.size(), 148992u);
  EXPECT_TRUE(get("made.wth") == sample) << "examples/sample1.wth is out of date";

  put("s1.wth", sample);
  // Each layout carries the same 6200-byte bodies, so going out and back must restore every byte.
  // The names differ per layout, so no output has to be removed between passes.
  for (int via = 2; via <= 4; ++via) {
    const std::string there = "via" + std::to_string(via) + ".wth", back = "back" + std::to_string(via) + ".wth";
    ASSERT_EQ(kelbar({"1", "s1.wth", std::to_string(via), there}).status, 0);
    const RunResult r = kelbar({std::to_string(via), there, "1", back});
    ASSERT_EQ(r.status, 0);
    EXPECT_TRUE(get(back) == sample) << "round trip through layout " << via;
  }
}

TEST_F(Conversion, ConsoleOfACompleteRunByteForByte) {
  Header h;
  h.name = "TEST SITE 01        ";
  put("IN.WTH", frameFile(1, makeBodies(24, 3, h)));
  const RunResult r = kelbar({"1", "IN.WTH", "3", "OUT.WTH"});
  // Spelled out instead of built from bannerLines and summaryLines, so a change in those helpers
  // cannot hide a change in the console. Spelling and trailing blanks are part of the comparison.
  EXPECT_EQ(r.out,
            "KELBAR - Weather file coversion utility for micro-TELMOR and PC QEB-2\r\n"
            "Rewrites the record framing of a QEB-2 weather file for another FORTRAN compiler\r\n"
            "\r\n"
            "Weather Name: TEST SITE 01        \r\n"
            "        Year:   1987\r\n"
            "    Latitude:  37.77\r\n"
            "   Longitude: 122.22\r\n"
            "   Time Zone:      8\r\n"
            "   File Type: 60-bit, Solar Data on File\r\n"
            "\r\n"
            "Processing completed\r\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(Conversion, ExtraBytesAfterTheLastRecordAreNotConverted) {
  const auto bodies = makeBodies(25, 11);
  // The 25th body is a complete, valid record, so the count of 24 ends the conversion, not damage
  // or the end of the file.
  const std::vector<Body> first24(bodies.begin(), bodies.begin() + 24);
  for (int from = 1; from <= 4; ++from) {
    put("in" + std::to_string(from), frameFile(from, bodies) + "trailing junk");
    const std::string out = "out" + std::to_string(from);
    const RunResult r = kelbar({std::to_string(from), "in" + std::to_string(from), "1", out});
    EXPECT_EQ(r.status, 0) << from;
    EXPECT_TRUE(get(out) == frameFile(1, first24)) << from;
  }
}

TEST_F(Conversion, LongFileNamesAreTakenWhole) {
  // Names well past 40 characters, the width of a FORTRAN file-name field: neither is cut.
  const std::string subdir = std::string(60, 'd');
  std::filesystem::create_directory(at(subdir));
  const std::string input = subdir + "/" + std::string(50, 'i') + ".wth";
  // The output name is the input name plus four characters, so cutting both to any common width up
  // to 115 would make them the same file.
  const std::string output = subdir + "/" + std::string(50, 'i') + ".wth.out";
  put(input, frameFile(2, makeBodies(24, 5)));
  const RunResult r = kelbar({"2", input, "4", output});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(get(output).size(), 148897u);
  EXPECT_EQ(dir.entries(), std::vector<std::string>{subdir});
}

}  // namespace
}  // namespace kelbar::testing
