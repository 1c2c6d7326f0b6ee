// Every way a run can end early: the usage text, type errors, header errors, run-time errors, and
// what each leaves on disk.
#include <algorithm>
#include <filesystem>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

class Failures : public EndToEnd {
 protected:
  // Runs before each test, so every directory listing below includes in.wth.
  void SetUp() override { put("in.wth", input); }
  std::vector<std::string> plus(std::vector<std::string> a, const std::vector<std::string>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  // Must stay declared before input, since members are initialised in declaration order and input
  // is framed from these bodies.
  const std::vector<Body> bodies = makeBodies(24, 21);
  const std::string input = frameFile(1, bodies);
};

// Fewer than three arguments give the usage text before any file is opened: a missing input would
// end the run with 6416 (OPEN) instead. With three the input is opened first (below).
TEST_F(Failures, TooFewOrMissingArgumentsGiveTheUsageText) {
  const std::vector<std::vector<std::string>> cases = {{},           {"1"}, {"1", "in.wth"}, {"1", "NOSUCH.WTH"},
                                                       {"1", "in.wth", "2"}};
  for (const auto& args : cases) {
    const RunResult r = kelbar(args);
    std::string line = "kelbar";
    for (const std::string& a : args) line += " " + a;
    EXPECT_EQ(r.out, stoppedRun(plus(bannerLines(), usageLines()))) << line;
    EXPECT_EQ(r.err, "") << line;
    EXPECT_EQ(r.status, 2) << line;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wth"}) << line;
  }
}

TEST_F(Failures, ThreeArgumentsOpenTheInputFirst) {
  const RunResult r = kelbar({"1", "missing.wth", "2"});
  EXPECT_EQ(r.out, completedRun(bannerLines()));
  EXPECT_EQ(r.err, report("6416", "OPEN", "missing.wth"));
  EXPECT_EQ(r.status, 1);
}

TEST_F(Failures, BadTypeArguments) {
  const auto typeError = [&](const char* which) {
    return plus(bannerLines(), {std::string("Error in paramter type") + which});
  };
  // 0 and 5 lie just outside the range; the others have something other than blanks after the
  // digit, a blank before it, or no digit at all.
  for (const std::string bad : {"5", "0", "12", "1a", "", " 1", "x"}) {
    RunResult r = kelbar({bad, "in.wth", "2", "out.wth"});
    EXPECT_EQ(r.out, stoppedRun(plus(typeError("1"), usageLines()))) << "first type '" << bad << "'";
    EXPECT_EQ(r.status, 2);
    // The input is valid layout 1 here, so the run gets past the header test to the second type.
    r = kelbar({"1", "in.wth", bad, "out.wth"});
    EXPECT_EQ(r.out, stoppedRun(plus(typeError("2"), usageLines()))) << "second type '" << bad << "'";
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wth"});
  }
  // Only the first four characters count.
  for (const std::string good : {"1", "1 ", "1   ", "1   and more"}) {
    const RunResult r = kelbar({good, "in.wth", "2", "out.wth"});
    EXPECT_EQ(r.status, 0) << "'" << good << "'";
    // The next spelling writes to the same name, which would be refused if the file were still
    // there.
    std::filesystem::remove(at("out.wth"));
  }
}

TEST_F(Failures, SecondTypeIsTestedAfterTheInputHeader) {
  put("two.wth", frameFile(2, bodies));
  // Both the header and the second type are wrong. Only the header error is shown, which fixes the
  // order of the two tests.
  const RunResult r = kelbar({"1", "two.wth", "9", "out.wth"});
  EXPECT_EQ(r.out, stoppedRun(plus(bannerLines(), {"", "File is not type Liant/RM ",
                                                   "Expected record header of   6208 found record header of   6200"})));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wth", "two.wth"}));
}

TEST_F(Failures, HeaderErrors) {
  std::string laheyWithT = frameFile(4, bodies);
  // The fourth byte is the highest of the little-endian value, so 0x54 makes it at least 84 * 2^24
  // = 1409286144. That does not fit six columns and shows as asterisks.
  laheyWithT[3] = 0x54;
  struct Row {
    // expected and found hold the six-column text as printed, leading blanks or asterisks
    // included.
    int declared;
    std::string file;
    std::string name, expected, found;
  };
  const std::string microsoft = frameFile(3, bodies);
  // FD E1 61 00 is 6414845, too wide for the field, and is refused although its first two bytes
  // alone would give the expected -7683. 4B 80 00 00 reads as 32843; taken as a signed 16-bit
  // value it would be -32693.
  const Row rows[] = {
      {1, frameFile(2, bodies), "Liant/RM ", "  6208", "  6200"},
      {2, frameFile(1, bodies), "Microway ", "  6200", "  6208"},
      {3, frameFile(1, bodies), "Microsoft", "-32437", "  6208"},
      {2, laheyWithT, "Microway ", "  6200", "******"},
      {4, frameFile(1, bodies), "Lahey    ", " -7683", "  6208"},
      // The found value is all four bytes, even where the test looks at two.
      {1, microsoft, "Liant/RM ", "  6208", i6(std::int32_t(0x4B | 0x81 << 8 | int(std::uint8_t(microsoft[2])) << 16 |
                                                            std::int32_t(std::uint32_t(std::uint8_t(microsoft[3])) << 24)))},
      {4, std::string("\xFD\xE1\x61\x00", 4), "Lahey    ", " -7683", "******"},
      {3, std::string("\x4B\x80\x00\x00", 4), "Microsoft", "-32437", " 32843"},
  };
  for (const Row& row : rows) {
    put("bad.wth", row.file);
    const RunResult r = kelbar({std::to_string(row.declared), "bad.wth", "1", "out.wth"});
    auto lines = plus(bannerLines(), {""});  // the message begins with an empty record
    lines.push_back("File is not type " + row.name);
    lines.push_back("Expected record header of " + row.expected + " found record header of " + row.found);
    EXPECT_EQ(r.out, stoppedRun(lines)) << "declared " << row.declared;
    EXPECT_EQ(r.status, 2);
    EXPECT_FALSE(fileExists(at("out.wth")));
    EXPECT_TRUE(get("bad.wth") == row.file);
  }
}

TEST_F(Failures, InputsThatTheLayoutTestAcceptsOnTheirFirstBytesAlone) {
  // Layout 4 ignores its fourth byte, layout 3 its third and fourth; damage there is caught later.
  // In layout 4 the fourth byte is the first byte of record 1's body.
  auto changed = bodies;
  changed[0][0] = '\x7E';
  put("lahey.wth", frameFile(4, changed));
  RunResult r = kelbar({"4", "lahey.wth", "1", "out4.wth"});
  Header tilde;
  // The first body byte is also the first character of the weather name, so the changed byte must
  // appear in the summary.
  tilde.name[0] = '\x7E';
  EXPECT_EQ(r.out, completedConsole(tilde));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(get("out4.wth") == frameFile(1, changed));
  std::string microsoft = frameFile(3, bodies);
  microsoft[2] = 0x00;  // the first byte of record 1's body
  put("ms.wth", microsoft);
  r = kelbar({"3", "ms.wth", "1", "out3.wth"});
  Header zero;
  zero.name[0] = '\0';
  EXPECT_EQ(r.out, completedConsole(zero)) << "a content byte of record 1 is not examined";
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  // Replaces the 0x7E set for layout 4, leaving the bodies equal to those in ms.wth.
  changed[0][0] = '\0';
  EXPECT_TRUE(get("out3.wth") == frameFile(1, changed));
  // Byte 0 is the lead and byte 1 the leading length, followed by 128 content bytes at 2 to 129,
  // which puts the trailing length at 130. Unlike the content byte above, it is checked, and the
  // run fails at record 1.
  microsoft[1 + 129] = 0x00;  // the trailing length byte of block 1
  put("ms2.wth", microsoft);
  r = kelbar({"3", "ms2.wth", "1", "out3b.wth"});
  EXPECT_EQ(r.out, stoppedRun(plus(bannerLines(), {"Error in record  1: Incorrect record length for file type Microsoft"})));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 2);
}

TEST_F(Failures, ShortInputEndsWithEndOfFileReport) {
  // The lead test needs four bytes, so 0 to 3 fail as a read at end of file and not as a header
  // error.
  for (std::size_t n = 0; n < 4; ++n) {
    put("short.wth", input.substr(0, n));
    const RunResult r = kelbar({"1", "short.wth", "2", "out.wth"});
    EXPECT_EQ(r.out, completedRun(bannerLines())) << n;
    EXPECT_EQ(r.err, report("6501", "READ", "short.wth")) << n;
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(fileExists(at("out.wth")));
  }
}

TEST_F(Failures, ExistingOutputIsLeftAsItWas) {
  put("out.wth", "precious");
  const RunResult r = kelbar({"1", "in.wth", "3", "out.wth"});
  EXPECT_EQ(r.out, completedRun(bannerLines()));
  EXPECT_EQ(r.err, report("6415", "OPEN", "out.wth"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(get("out.wth"), "precious");
}

// The names are compared without letter case, every letter of them: an output named as the input in
// the other case is the input, even where the file system tells the two apart.
TEST_F(Failures, OutputNamingTheInputInTheOtherCaseForEveryLetter) {
  for (char upper = 'A'; upper <= 'Z'; ++upper) {
    const std::string lower{static_cast<char>(upper - 'A' + 'a')};
    const std::string in = lower + ".wth", out = std::string{upper} + ".WTH";
    put(in, input);
    const RunResult r = kelbar({"1", in, "2", out});
    EXPECT_EQ(r.out, completedRun(bannerLines())) << out;
    EXPECT_EQ(r.err, report("6413", "OPEN", out)) << out;
    EXPECT_EQ(r.status, 1) << out;
    std::vector<std::string> entries = {in, "in.wth"};
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(dir.entries(), entries) << out << ": nothing is created";
    std::filesystem::remove(at(in));
  }
}

TEST_F(Failures, OutputNamingTheInputIsRefusedBeforeAnythingIsCreated) {
  // The input exists as well, so 6413 in place of 6415 shows that the same-file test comes first.
  // A name differing only in case counts as the same file, and a relative or full path does not
  // get round it.
  for (const std::string& same : std::vector<std::string>{"in.wth", "IN.WTH", "./in.wth", at("in.wth")}) {
    const RunResult r = kelbar({"1", "in.wth", "2", same});
    EXPECT_EQ(r.err, report("6413", "OPEN", same)) << same;
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wth"});
    EXPECT_TRUE(get("in.wth") == input);
  }
}

TEST_F(Failures, RecordErrorKeepsTheRecordsWrittenBefore) {
  // The file ends exactly after record 23, so nothing in it is damaged; the missing 24th record is
  // itself the error.
  put("short23.wth", frameFile(1, std::vector<Body>(bodies.begin(), bodies.begin() + 23)));
  for (int to = 1; to <= 4; ++to) {
    const std::string out = "out" + std::to_string(to);
    const RunResult r = kelbar({"1", "short23.wth", std::to_string(to), out});
    auto lines = bannerLines();
    for (const auto& l : summaryLines({})) lines.push_back(l);
    lines.push_back("Error in record 24: Incorrect record length for file type Liant/RM ");
    EXPECT_EQ(r.out, stoppedRun(lines)) << to;
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(get(out) == frameFile(to, std::vector<Body>(bodies.begin(), bodies.begin() + 23))) << to;
  }
}

TEST_F(Failures, FailureAtTheFirstRecordShowsNoSummary) {
  std::string bad = input;
  // Offset 6205 is the second byte of the trailing marker, which turns 0x1840 into 0x1940, or
  // 6464. The leading marker is intact, so the header test passes and the failure comes from
  // reading the record.
  bad[4 + 6200 + 1] = 0x19;  // trailing marker of record 1
  put("bad1.wth", bad);
  const RunResult r = kelbar({"1", "bad1.wth", "4", "out4"});
  auto lines = bannerLines();
  lines.push_back("Error in record  1: Incorrect record length for file type Liant/RM ");
  EXPECT_EQ(r.out, stoppedRun(lines));
  // Layout 4 writes its lead byte ahead of any record, so that one byte remains.
  EXPECT_EQ(get("out4"), "\xFD");
  EXPECT_EQ(kelbar({"1", "bad1.wth", "3", "out3"}).status, 2);
  EXPECT_EQ(get("out3"), "\x4B\x82") << "an unformatted output with no record";
}

TEST_F(Failures, MarkersThatAgreeButAreNotTheLayoutsOwn) {
  // A layout-1 record framed by 6200 on both sides, and one whose trailing marker differs.
  std::string agree = input;
  // Record 2 starts at 6208. 6200 is the true length of the body, but layout 1 markers must hold
  // 6208, so two markers that agree with each other are still refused.
  agree.replace(6208, 4, littleEndian(6200));
  agree.replace(6208 + 4 + 6200, 4, littleEndian(6200));
  std::string differ = input;
  differ.replace(6208 + 4 + 6200, 4, littleEndian(6200));
  auto lines = plus(bannerLines(), summaryLines({}));
  lines.push_back("Error in record  2: Incorrect record length for file type Liant/RM ");
  // Both files must give the same console and the same output: matching markers earn no different
  // message.
  for (const auto& [name, file] : {std::pair{"agree", agree}, std::pair{"differ", differ}}) {
    put(std::string(name) + ".wth", file);
    const std::string out = std::string("o-") + name;
    const RunResult r = kelbar({"1", std::string(name) + ".wth", "2", out});
    EXPECT_EQ(r.out, stoppedRun(lines)) << name;
    EXPECT_EQ(r.err, "") << name;
    EXPECT_EQ(r.status, 2) << name;
    EXPECT_TRUE(get(out) == frameFile(2, {bodies[0]})) << name << ": the first record is kept";
  }
}

TEST_F(Failures, LayoutThreeRecordLengths) {
  auto longer = bodies;
  // 6300 bytes make 49 full blocks and one of 28, so the surplus runs into an extra block that
  // must be read past to reach record 7.
  longer[5] += std::string(100, 'L');
  put("long.wth", frameFile(3, longer));
  RunResult r = kelbar({"3", "long.wth", "1", "o1"});
  EXPECT_EQ(r.out, completedConsole());
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(get("o1") == frameFile(1, bodies)) << "bytes beyond the 6200th are dropped";
  auto shorter = bodies;
  // 6000 bytes make 46 full blocks and one of 112. The blocks are well formed, and the record
  // fails only for holding fewer than 6200 bytes.
  shorter[5].resize(6000);
  put("short.wth", frameFile(3, shorter));
  r = kelbar({"3", "short.wth", "1", "o2"});
  EXPECT_EQ(r.out, stoppedRun(plus(plus(bannerLines(), summaryLines({})),
                                   {"Error in record  6: Incorrect record length for file type Microsoft"})));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 2);
  // The five records before the short one are kept: 5 * 6208 = 31040 bytes.
  EXPECT_EQ(get("o2").size(), 5u * 6208);
}

TEST_F(Failures, BlankNamesTakeTheNextArgumentThenPrompt) {
  // An empty input name takes argument 1 (the type digit) as the name.
  RunResult r = kelbar({"1", "", "2", "out.wth"});
  EXPECT_EQ(r.err, report("6416", "OPEN", "1"));
  put("1", input);
  // Input "1" from argument 1; the blank output name takes argument 2, blank too, then prompts.
  // Answers end in LF or in CR LF; the CR is not part of the name.
  const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT 11? ";
  auto rest = summaryLines({});
  rest.push_back("Processing completed");
  struct Answer {
    std::string typed, name;
  };
  // Each answer starts with a blank or empty line, which is not accepted as a name, so the prompt
  // appears twice in the expected console.
  for (const Answer& answer : {Answer{"  \nout.wth\n", "out.wth"}, Answer{"  \r\ncrlf.wth\r\n", "crlf.wth"},
                               Answer{"\nempty.wth\n", "empty.wth"}, Answer{"\r\nemptycr.wth\r\n", "emptycr.wth"}}) {
    RunOptions answered;
    answered.input = answer.typed;
    r = kelbar({"1", "", "2", ""}, answered);
    EXPECT_EQ(r.out, "KELBAR - Weather file coversion utility for micro-TELMOR and PC QEB-2\r\n"
                     "Rewrites the record framing of a QEB-2 weather file for another FORTRAN compiler\r\n" +
                         prompt + prompt + "\r\n" + completedRun(rest))
        << answer.name;
    EXPECT_EQ(r.status, 0) << answer.name;
    EXPECT_TRUE(get(answer.name) == frameFile(2, bodies)) << answer.name;
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"1", "crlf.wth", "empty.wth", "emptycr.wth", "in.wth", "out.wth"}));
  // With no answer at all, end of standard input.
  r = kelbar({"1", "", "2", ""});
  EXPECT_EQ(r.out, consoleText(bannerLines()) + prompt + "\r\n");
  EXPECT_EQ(r.err, report("6501", "OPEN", ""));
  EXPECT_EQ(r.status, 1);
}

// A layout-3 input is reopened after its lead test, and a blank name is asked for again there: the
// file named then is the run's input, read whole, and no change by another program.
TEST_F(Failures, BlankLayoutThreeInputReopenedAsAnotherFile) {
  // The empty input name takes the type digit 3 as its name, so this file passes the lead test
  // before the prompt for the reopening.
  put("3", frameFile(3, makeBodies(24, 5)));
  // A different seed gives different bodies, so the output shows which of the two files was
  // converted.
  const std::vector<Body> typedBodies = makeBodies(24, 6);
  put("X3.WTH", frameFile(3, typedBodies));
  RunOptions typed;
  // The blanks on both sides are not part of the name; the file on disk has none.
  typed.input = "  X3.WTH  \n";
  const RunResult r = kelbar({"3", "", "4", "OUT.WTH"}, typed);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("UNIT 10? "), std::string::npos);
  EXPECT_NE(r.out.find("Processing completed"), std::string::npos);
  EXPECT_TRUE(get("OUT.WTH") == frameFile(4, typedBodies));
}

// The system would take a NUL byte as the end of the name and create another file.
TEST_F(Failures, TypedNameHoldingANulByteIsRefused) {
  put("1", input);
  RunOptions typed;
  // The length is given because a plain string literal would end at the NUL. The report below
  // expects the 7 bytes before the line end, NUL included.
  typed.input = std::string("B\0x.wth\n", 8);
  const RunResult r = kelbar({"1", "", "2", ""}, typed);
  EXPECT_EQ(r.out, consoleText(bannerLines()) + "File name missing or blank - please enter file name\r\nUNIT 11? \r\n");
  EXPECT_EQ(r.err, report("6412", "OPEN", std::string("B\0x.wth", 7)));
  EXPECT_EQ(r.status, 1);
  // No file named B shows that the name was refused before it reached the system.
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"1", "in.wth"}));
}

TEST_F(Failures, OutputOnAFullStandardOutput) {
  RunOptions full;
  // On Linux, writes to this device fail as if the disk were full, so the run stops at its first
  // console output, before out.wth is opened.
  full.outputPath = "/dev/full";
  const RunResult r = kelbar({"1", "in.wth", "3", "out.wth"}, full);
  EXPECT_EQ(r.err, "\r\nrun-time error F6422: WRITE(CON)\r\n- not every byte could be written: the device is "
                   "full or the output is closed\r\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fileExists(at("out.wth"))) << "the banner is the first write";
}

}  // namespace
}  // namespace kelbar::testing
