// Verdict words: the sentences the page and kelbar-batch's report show, and the numbers in them
// written as the page's script writes them.
#include <gtest/gtest.h>

#include "identify/verdict_words.h"

namespace kelbar {
namespace {

TEST(VerdictWords, SizesAndCountsAsThePageWritesThem) {
  struct Row {
    std::uint64_t bytes;
    std::string size;
  };
  // 1050 and 1150 are ties in decimal but not as binary fractions: 1.05 lies above its double's
  // tie, 1.15 below it, so one rounds up and the other down, as the script's toFixed does.
  const Row rows[] = {{0, "0 bytes"},      {1, "1 byte"},       {999, "999 bytes"},   {1000, "1.0 KB"},
                      {1050, "1.1 KB"},    {1150, "1.1 KB"},    {1250, "1.3 KB"},     {9999, "10.0 KB"},
                      {10000, "10 KB"},    {151154, "151 KB"},  {999499, "999 KB"},   {999999, "1000 KB"},
                      {1000000, "1.0 MB"}, {15000000, "15 MB"}, {2500000000, "2.5 GB"}};
  // The rows fix the order of work: the unit is chosen before rounding, in steps of 1000, so
  // 999999 stays in KB and comes out as "1000 KB". One decimal is kept while the unrounded value
  // is below 10: 9999 is 9.999 and gives "10.0 KB", while 10000 gives "10 KB". 1250 is 1.25, an
  // exact tie in binary too, and goes up.
  for (const Row& row : rows) EXPECT_EQ(sizeText(row.bytes), row.size) << row.bytes;
  EXPECT_EQ(countText(1, "byte", "bytes"), "1 byte");
  EXPECT_EQ(countText(1234567, "file", "files"), "1,234,567 files");
  EXPECT_EQ(countText(100, "file", "files"), "100 files");
}

// Findings are filled in by hand, so no weather file is needed, but the size passed beside them
// has to agree with them. The second argument is the layout wanted: the same findings are ready
// for 3 and already done for 1.
TEST(VerdictWords, InputVerdicts) {
  Identification whole;
  // A complete file has both members set. With leadMatch alone, as in cut below, the start was
  // recognised but the records did not hold to the end.
  whole.leadMatch = whole.wholeLayout = LayoutType::liantRm;
  // 148992 is 24 records of 6208 bytes each, the exact length of a complete file in layout 1.
  const Verdict ready = inputVerdict(whole, 3, 148992);
  EXPECT_EQ(ready.badge, "Ready");
  EXPECT_EQ(ready.sentence, "Layout 1 (Liant/RM), all 24 records complete: ready to convert.");
  EXPECT_EQ(inputVerdict(whole, 1, 148992).sentence, "It is already in layout 1 (Liant/RM): use it as it is.");
  EXPECT_EQ(inputVerdict(whole, 1, 148992).badge, "Already in layout 1");
  // The fourth argument replaces the advice after the colon, "use it as it is.", so that a caller
  // can say what it does with the file.
  const Verdict already = inputVerdict(whole, 1, 148992, "put in the download unchanged.");
  EXPECT_EQ(already.sentence, "It is already in layout 1 (Liant/RM): put in the download unchanged.");
  // keptVerdict builds on that advice: its first letter becomes a capital, and the output's name
  // goes in before the full stop. The verdict passed in must therefore be the one made with the
  // caller's own words.
  EXPECT_EQ(keptVerdict(already, 1, "north/A.WTH").sentence,
            "Put in the download unchanged as north/A.WTH \xC2\xB7 checked: layout 1, all 24 records complete.");
  EXPECT_EQ(keptVerdict(already, 1, "north/A.WTH").badge, "Already in layout 1");
  EXPECT_EQ(convertedVerdict(ready, 3, "north/A.WTH").sentence,
            "Converted as north/A.WTH \xC2\xB7 checked: layout 3, all 24 records complete.");

  Identification more = whole;
  // One more record of 6208 bytes, which makes the size below 25 * 6208 = 155200. The file still
  // counts as whole, because extra bytes do not spoil the 24 records before them.
  more.afterRecords = {FollowingKind::furtherRecord, 6208};
  const Verdict longer = inputVerdict(more, 3, 155200);
  EXPECT_EQ(longer.sentence, "Layout 1 (Liant/RM), all 24 records complete: ready to convert. After the 24th record come "
                             "6,208 bytes: a further record, which a conversion leaves out.");
  // convertedVerdict gets no Identification, so the note on the bytes left out has to travel in
  // the input's verdict. Here it turns from what a conversion would do into what was done.
  EXPECT_EQ(convertedVerdict(longer, 3, "A.WTH").sentence,
            "Converted as A.WTH \xC2\xB7 checked: layout 3, all 24 records complete. 6,208 bytes after the 24th record were "
            "left out.");

  Identification cut;
  // wholeLayout stays empty, which is what makes this input damaged and not ready.
  cut.leadMatch = LayoutType::microsoft;
  cut.leadValue = 0x4B;
  cut.failedRecord = 17;
  cut.fault = RecordFault::endOfFile;
  const Verdict damaged = inputVerdict(cut, 3, 100000);
  EXPECT_EQ(damaged.badge, "Damaged");
  EXPECT_EQ(damaged.sentence, "It starts as layout 3 (Microsoft), but record 17 is cut short: the file was truncated, for "
                              "example by an interrupted copy. Copy it again from its source.");

  // Each way a record is damaged, in its own words.
  const std::pair<RecordFault, std::string> faults[] = {
      {RecordFault::markerMismatch, "record 17 is damaged: its length markers do not match the layout."},
      {RecordFault::shortRecord, "record 17 is damaged: it holds fewer than the 6200 bytes of a weather record."},
      {RecordFault::damagedBlock, "record 17 is damaged: one of its blocks has a wrong length byte."}};
  // Only the fault changes from round to round; layout 3 and record 17 stay as set above, so a
  // difference in the sentence can come from the fault alone.
  for (const auto& [fault, words] : faults) {
    cut.fault = fault;
    EXPECT_EQ(inputVerdict(cut, 3, 100000).sentence,
              "It starts as layout 3 (Microsoft), but " + words + " Copy it again from its source.");
  }

  Identification oneMore = whole;
  oneMore.afterRecords = {FollowingKind::otherBytes, 1};
  // A single byte must change the verb as well as the noun: "1 byte ... was", against "6,208 bytes
  // ... were" above.
  EXPECT_EQ(inputVerdict(oneMore, 3, 148993).leftOut, "1 byte after the 24th record was left out.");

  Identification text;
  // The lead value holds the first four bytes with the lowest first, so 0x6C6C6548 is shown as 48
  // 65 6C 6C, in file order.
  text.leadValue = 0x6C6C6548;  // "Hell"
  EXPECT_EQ(inputVerdict(text, 3, 12).sentence,
            "Its first bytes (48 65 6C 6C) match none of the four layouts: it is not a QEB-2 weather file, or its "
            "start is damaged. Choose the weather file itself.");
  EXPECT_EQ(inputVerdict(Identification{}, 3, 3).sentence,
            "At 3 bytes it is too short to be a weather file. Choose the weather file itself.");
  EXPECT_EQ(tooLargeVerdict(20000000).badge, "Too large");
}

// Each end of the checked-output step as the page says it of a download and kelbar-batch of a
// failure: their words differ where the two programs always said them differently.
TEST(VerdictWords, EachEndOfTheStep) {
  Identification whole;
  whole.leadMatch = whole.wholeLayout = LayoutType::liantRm;
  // Builds an end with the facts the rows share, each with its own copy of the input, so that
  // rewritten can change its layout without touching the others. In the run, the second member is
  // the exit status, the next two are the texts printed, and a false last member means that no
  // output was made.
  const auto ended = [&](StepEnd end, KelbarRun run = {true, 2, "", "", true}) {
    CheckedOutput c;
    c.end = end;
    c.size = 148992;
    c.input = whole;
    c.run = run;
    return c;
  };
  CheckedOutput stopped = ended(StepEnd::stopped, {true, 2, "Error in record 13: ...", "", true});
  stopped.record = 13;
  CheckedOutput differs = ended(StepEnd::checkFailed, {true, 0, "said", "", true});
  differs.difference = "holds other weather data than the input";
  // Input and target are both layout 3 here, yet the file is converted: notExact gives the reason,
  // and the sentence quotes it after "but".
  CheckedOutput rewritten = ended(StepEnd::writtenAgain);
  rewritten.input.wholeLayout = LayoutType::microsoft;
  rewritten.notExact = "has bytes after its 24th record, which kelbar leaves out";
  CheckedOutput tooLarge = ended(StepEnd::tooLarge);
  tooLarge.size = 20000000;
  struct Row {
    CheckedOutput end;
    VerdictState state;
    std::string page;                  // the page's sentence
    std::string batchWhat, batchNext;  // kelbar-batch's, for an end without an output
  };
  // The two programs part on the same facts. For a failed check without an output, the page says
  // it was not made, while kelbar-batch gives the status and what kelbar printed. The page also
  // joins kelbar's lines with single spaces, where kelbar-batch's verdict keeps the CR LF as
  // printed.
  const Row rows[] = {
      {ended(StepEnd::converted), VerdictState::converted,
       "Converted as A.WTH \xC2\xB7 checked: layout 3, all 24 records complete.", "", ""},
      {rewritten, VerdictState::converted,
       "It was in layout 3 but has bytes after its 24th record, which kelbar leaves out: converted as A.WTH \xC2\xB7 "
       "checked: layout 3, all 24 records complete.", "", ""},
      {stopped, VerdictState::failed, "Record 13 could not be read in layout 1 (Liant/RM). Copy it again from its source.",
       "the conversion ended with status 2", ". kelbar printed: Error in record 13: ..."},
      {differs, VerdictState::failed,
       "The converted file failed its check (it holds other weather data than the input), so it is not offered. "
       "Please report this file.",
       "the output failed its check (it holds other weather data than the input)", ". Please report this file."},
      {ended(StepEnd::checkFailed, {true, 0, "said", "", false}), VerdictState::failed,
       "The converted file failed its check (it was not made), so it is not offered. Please report this file.",
       "the conversion ended with status 0", ". kelbar printed: said"},
      {ended(StepEnd::kelbarFailed, {true, 1, "", "\r\nrun-time error F6501: READ(IN.WTH)\r\n- end of file\r\n", false}),
       VerdictState::failed, "kelbar could not convert it: run-time error F6501: READ(IN.WTH) - end of file",
       "the conversion ended with status 1", ". kelbar printed: \r\nrun-time error F6501: READ(IN.WTH)\r\n- end of file\r\n"},
      {tooLarge, VerdictState::tooLarge, tooLargeVerdict(20000000).sentence, "", ""},
  };
  for (const Row& row : rows) {
    const Verdict v = downloadVerdict(row.end, 3, "A.WTH", "put in the download unchanged.");
    EXPECT_EQ(v.state, row.state) << row.page;
    EXPECT_EQ(v.sentence, row.page);
    // Rows without batchWhat are checked for the page only: the two converted ends and the one too
    // large.
    if (row.batchWhat.empty()) continue;
    // kelbar-batch's outcome for the same end: what failed, then, as a sentence, what to do.
    FileOutcome o;
    o.kind = OutcomeKind::notConverted;
    o.stop = StopCheck::stepFailed;
    o.to = 3;
    // The outcome takes facts drawn from the input and the step, not the CheckedOutput itself, so
    // whatever the words need must survive findingsOf and stepFactsOf.
    o.input = findingsOf(row.end.input, row.end.size);
    o.step = stepFactsOf(row.end);
    EXPECT_EQ(outcomeReason(o), "not converted: " + row.batchWhat) << row.page;
    // The reason and the sentence share batchWhat: the first puts "not converted: " before it, the
    // second gives it a capital and adds what to do next.
    EXPECT_EQ(outcomeVerdict(o).sentence, withCapital(row.batchWhat) + row.batchNext) << row.page;
  }
}

// kelbar-batch's words for what its disk met that the fake disk's runs leave unsaid: the reason on
// standard error and the report's sentence, from the facts alone.
TEST(VerdictWords, WhatKelbarBatchSaysOfItsDisk) {
  FileOutcome whole;
  whole.to = 3;
  // The findings are optional and start empty, so they must be given a value before the layout is
  // set through them.
  whole.input = FileFindings{};
  whole.input->wholeLayout = LayoutType::liantRm;
  whole.outputShown = "out/x.wth";
  // Each row starts from a fresh copy of whole and changes only what its case needs. set is auto
  // because every lambda has a type of its own.
  const auto with = [&](OutcomeKind kind, StopCheck stop, auto set) {
    FileOutcome o = whole;
    o.kind = kind;
    o.stop = stop;
    set(o);
    return o;
  };
  const auto nothing = [](FileOutcome&) {};
  const struct {
    FileOutcome outcome;
    std::string reason, sentence;
  } rows[] = {
      {with(OutcomeKind::notConverted, StopCheck::readBackFailed,
            [](FileOutcome& o) {
              // errorText is quoted after the fault for a file that could not be read back; the
              // row for one that grew sets none.
              o.readBack = ReadBackFault::unreadable;
              o.errorText = "Input/output error";
            }),
       "not converted: the output failed its check (it could not be read back: Input/output error)",
       "The output failed its check (it could not be read back: Input/output error), so it was removed. Please "
       "report this file."},
      {with(OutcomeKind::notConverted, StopCheck::readBackFailed, [](FileOutcome& o) { o.readBack = ReadBackFault::grew; }),
       "not converted: the output failed its check (it grew on the disk)",
       "The output failed its check (it grew on the disk), so it was removed. Please report this file."},
      {with(OutcomeKind::notConverted, StopCheck::inTheWay,
            [](FileOutcome& o) { o.obstacle.what = Obstacle::What::tooLarge; }),
       "not converted: out/x.wth is in the way: it is larger than any weather file",
       "out/x.wth is in the way: it is larger than any weather file. It was left as it is: move it away, then run "
       "the same command again."},
      {with(OutcomeKind::notConverted, StopCheck::inputIsFolder, nothing), "it is a folder, not a file",
       "It is a folder, not a file (it became one during the run)."},
      {with(OutcomeKind::alreadyThere, StopCheck::none, nothing), "",
       "Already there: out/x.wth holds this file in layout 3, byte for byte as this run would write it; left as it "
       "is."},
      {FileOutcome{}, "", "Not started: the disk was full. Make room, then run the same command again."},
  };
  // An empty reason is expected where nothing failed for this file itself: an output already
  // there, and a default FileOutcome, which reads as not started because the disk was full. The
  // folder's reason stands without the "not converted: " prefix.
  for (const auto& row : rows) {
    EXPECT_EQ(outcomeReason(row.outcome), row.reason) << row.sentence;
    EXPECT_EQ(outcomeVerdict(row.outcome).sentence, row.sentence);
  }
}

}  // namespace
}  // namespace kelbar
