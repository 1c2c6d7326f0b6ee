// The per-file step on the disk in memory: every way a file ends, each with what it says and what
// it leaves on the disk; never a temporary file left, never an existing output touched.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <set>

#include "batch/batch_paths.h"
#include "batch/batch_report.h"
#include "batch/disk_errors.h"
#include "batch/file_outcome.h"
#include "batch/file_step.h"
#include "batch/memory_disk.h"
#include "batch/system_disk.h"
#include "end_to_end/weather_files.h"
#include "frame/system_errors.h"
#include "identify/verdict_words.h"

namespace kelbar::batch {
namespace {

using testing::Bytes;
using testing::bytesOf;
using testing::MemoryDisk;

// Inputs and expected outputs come from these same 24 bodies, so a conversion is right exactly
// when its bytes equal the file framed in layout 3. The second set differs in its seed alone:
// files made of it are just as whole but hold other weather data, which a check of the framing
// could not tell apart.
const std::vector<kelbar::testing::Body> bodies = kelbar::testing::makeBodies(24, 11);
const std::vector<kelbar::testing::Body> otherStation = kelbar::testing::makeBodies(24, 12);
std::string framed(int layout, bool endMarker = true) { return kelbar::testing::frameFile(layout, bodies, endMarker); }

// Built with joinedPath because the disk in memory finds files by the exact path string, which has
// to carry this system's separator. The constants below use the ones above them, and namespace
// constants are set in the order they stand, so keep that order.
const std::string in = joinedPath("in", "x.wth");
const std::string out = joinedPath("out", "x.wth");
const std::string sub = joinedPath("out", "sub");
const std::string subOut = joinedPath(sub, "x.wth");

// One row of the table that both the real run and the dry run go through. Rows are filled by
// position, so a new field belongs at the end with a default, and a row that sets the last flag
// has to give the output name too.
struct Case {
  const char* what;
  std::string input;
  // Sets the scene on a disk that already holds the input. Write and read-back faults are keyed by
  // the folder, since the bytes go first to a temporary file there; a rename fault is keyed by the
  // final name.
  std::function<void(MemoryDisk&)> arrange;
  OutcomeKind kind;
  std::string reason;                     // on standard error after the file's name; "" when done
  // Nothing means no file of that name. A folder or a link to nothing in the way also counts as
  // nothing here, because the disk keeps those apart from its files.
  std::optional<std::string> outputAfter;  // the output name's bytes afterwards, or nothing there
  std::string output = "x.wth";           // below the output folder
  // Set where the trouble shows only once something is written, made or named. A folder that
  // cannot be made has it; a folder that cannot even be looked at does not, since looking is
  // enough to find that out and a dry run reports it in the same words.
  bool onlyAWriteShows = false;           // a dry run, which writes nothing, says the file would be converted
};

// For rows that need no change to the disk. The tests call arrange without looking whether it is
// set, and an empty std::function would throw.
void none(MemoryDisk&) {}

// What the conversions of the first station have to give, byte for byte, whichever layout the
// input was in.
const std::string three = framed(3);
const std::string stale = kelbar::testing::frameFile(3, otherStation);

// The table is built once, at the first call, and then shared. Its lambdas outlive that call, so
// they may refer only to their own parameter and to things that last as long as the program, never
// to an ordinary local of this function.
const std::vector<Case>& everyEnd() {
  // The words for an input that cannot be read are made by another function than those for a
  // failing output, which use systemReason. Static like the table, and placed before it because
  // the rows copy it.
  static const std::string reasonIo(errorMessage(openFailureCondition(testing::ioFailure())));
  static const std::vector<Case> cases = {
      {"converted", framed(1), none, OutcomeKind::converted, "", three},
      {"copied: already kelbar's bytes", three, none, OutcomeKind::copied, "", three},
      {"in the layout without its end marker: written again", framed(3, false), none, OutcomeKind::converted, "", three},
      {"in the layout with bytes after its end: written again", three + "xyz", none, OutcomeKind::converted, "", three},
      {"already there, byte for byte", framed(1), [&](MemoryDisk& d) { d.files[out] = bytesOf(three); },
       OutcomeKind::alreadyThere, "", three},
      {"in the way: another layout", framed(1), [](MemoryDisk& d) { d.files[out] = bytesOf(framed(1)); },
       OutcomeKind::notConverted,
       "not converted: " + out + " is in the way: it is in layout 1, not layout 3", framed(1)},
      {"in the way: another station's data", framed(1), [&](MemoryDisk& d) { d.files[out] = bytesOf(stale); },
       OutcomeKind::notConverted, "not converted: " + out + " is in the way: it holds other weather data than the input",
       stale},
      {"in the way: the same records without the end marker", framed(1),
       [](MemoryDisk& d) { d.files[out] = bytesOf(framed(3, false)); }, OutcomeKind::notConverted,
       "not converted: " + out +
           " is in the way: it lacks the end marker 82 that ends a layout-3 file, which kelbar writes",
       framed(3, false)},
      {"in the way: damaged", framed(1), [&](MemoryDisk& d) { d.files[out] = bytesOf(three.substr(0, 50000)); },
       OutcomeKind::notConverted,
       "not converted: " + out + " is in the way: it is not whole (it starts as layout 3 (Microsoft), and record 8 "
                                 "fails there: end of file)",
       three.substr(0, 50000)},
      {"in the way: unreadable", framed(1),
       [](MemoryDisk& d) {
         // The file has to exist for the name to be taken; the read error then keeps its bytes
         // from being compared. That the x is still there afterwards shows that an output nobody
         // could judge is left alone.
         d.files[out] = bytesOf("x");
         d.readErrors[out] = testing::permissionDenied();
       },
       OutcomeKind::notConverted,
       "not converted: " + out + " is in the way: it could not be read: " + systemReason(testing::permissionDenied()),
       "x"},
      {"in the way: a folder", framed(1), [](MemoryDisk& d) { d.folders.insert(out); }, OutcomeKind::notConverted,
       "not converted: " + out + " is in the way: it is a folder", std::nullopt},
      {"in the way: a link to nothing", framed(1), [](MemoryDisk& d) { d.linksToNothing.insert(out); },
       OutcomeKind::notConverted, "not converted: " + out + " is in the way: it is a link to nothing", std::nullopt},
      {"the input unreadable", framed(1), [](MemoryDisk& d) { d.readErrors[in] = testing::ioFailure(); },
       OutcomeKind::notConverted, reasonIo, std::nullopt},
      {"the input changed while it was read", framed(1), [](MemoryDisk& d) { d.changedWhileRead.insert(in); },
       OutcomeKind::notConverted, "being written by another program: not converted, run again when it is done",
       std::nullopt},
      {"the input held open for writing by another program at every reading", framed(1),
       [](MemoryDisk& d) {
         // Recent times alone lead to a second reading; the writer's hold is what makes each try
         // fail. 1000 outlasts the tries: with these same settings the test of recent inputs below
         // expects no more than fileAttempts readings.
         d.recentInputs.insert(in);
         d.writerHolds[in] = 1000;
       },
       OutcomeKind::notConverted, "being written by another program: not converted, run again when it is done",
       std::nullopt},
      {"the input not whole", framed(1).substr(0, 100000), none, OutcomeKind::notConverted,
       "not whole: it starts as layout 1 (Liant/RM), and record 17 fails there: end of file", std::nullopt},
      {"the input too large", std::string((16u << 20) + 1, 'x'), none, OutcomeKind::notConverted,
       "larger than 16 MiB, more than any weather file", std::nullopt},
      {"a file where its folder goes", framed(1), [](MemoryDisk& d) { d.files[sub] = bytesOf("notes"); },
       OutcomeKind::notConverted, "not converted: its folder " + sub + " is a file, not a folder", std::nullopt,
       joinedPath("sub", "x.wth")},
      {"its folder cannot be made", framed(1), [](MemoryDisk& d) { d.folderErrors[sub] = testing::permissionDenied(); },
       OutcomeKind::notConverted,
       "not converted: its folder " + sub + " could not be made: " + systemReason(testing::permissionDenied()),
       std::nullopt, joinedPath("sub", "x.wth"), true},
      {"its folder cannot be seen, a folder on the way may not be entered", framed(1),
       [](MemoryDisk& d) { d.kindErrors[sub] = d.folderErrors[sub] = testing::permissionDenied(); },
       OutcomeKind::notConverted,
       "not converted: its folder " + sub + " could not be made: " + systemReason(testing::permissionDenied()),
       std::nullopt, joinedPath("sub", "x.wth")},
      {"a write that fails", framed(1), [](MemoryDisk& d) { d.writeErrors["out"] = testing::ioFailure(); },
       OutcomeKind::notConverted, "not converted: " + out + " could not be written: " + systemReason(testing::ioFailure()),
       std::nullopt, "x.wth", true},
      {"a read-back that differs", framed(1), [](MemoryDisk& d) { d.readBackDiffers.insert("out"); },
       OutcomeKind::notConverted, "not converted: the output failed its check (the bytes read back differ from those written)",
       std::nullopt, "x.wth", true},
      {"a read-back that fails", framed(1), [](MemoryDisk& d) { d.readBackErrors["out"] = testing::ioFailure(); },
       OutcomeKind::notConverted,
       "not converted: the output failed its check (it could not be read back: " + systemReason(testing::ioFailure()) +
           ")",
       std::nullopt, "x.wth", true},
      {"a read-back that grew", framed(1), [](MemoryDisk& d) { d.readBackGrows.insert("out"); },
       OutcomeKind::notConverted, "not converted: the output failed its check (it grew on the disk)", std::nullopt,
       "x.wth", true},
      {"another run names it first, with these bytes", framed(1),
       [](MemoryDisk& d) {
         // The name is free when the step looks at it and taken just before the rename, so only
         // the naming itself can notice. The hook refers to the disk it is stored in: a disk
         // arranged like this must not be copied or moved, or the hook would change the old one.
         d.beforeStep = [&d](const std::string& step, const std::string& path) {
           if (step == "rename" && path == out) d.files[out] = bytesOf(three);
         };
       },
       OutcomeKind::alreadyThere, "", three, "x.wth", true},
      {"another program names it first, with other bytes", framed(1),
       [](MemoryDisk& d) {
         // The same moment with other bytes. The reason says that the file appeared, not that it
         // is in the way, because the name was free when it was first looked at; the bytes left
         // there show that the rename did not replace them.
         d.beforeStep = [&d](const std::string& step, const std::string& path) {
           if (step == "rename" && path == out) d.files[out] = bytesOf(stale);
         };
       },
       OutcomeKind::notConverted, "not converted: " + out + " appeared while it was converted", stale, "x.wth", true},
      {"a rename that fails", framed(1), [](MemoryDisk& d) { d.renameErrors[out] = testing::ioFailure(); },
       OutcomeKind::notConverted, "not converted: " + out + " could not be named: " + systemReason(testing::ioFailure()),
       std::nullopt, "x.wth", true},
  };
  return cases;
}

// Each row gets a disk of its own, so that the errors, holds and hooks of one row cannot reach the
// next.
TEST(ConvertFile, EveryWayAFileEnds) {
  for (const Case& c : everyEnd()) {
    MemoryDisk disk;
    // The empty name is the folder that holds "in" and "out": it is what parentPath gives for a
    // path of one part.
    disk.folders = {"", "in", "out"};
    disk.files[in] = bytesOf(c.input);
    c.arrange(disk);
    const FileOutcome o = convertFile(disk, in, c.output, OutputTarget{3, "out"});
    EXPECT_EQ(o.kind, c.kind) << c.what;
    EXPECT_EQ(outcomeReason(o), c.reason) << c.what;
    // rfind from position 0 asks whether the reason starts with these words. Reasons such as "not
    // whole: ..." or "being written by another program: not converted, ..." do not, and their
    // sentences are not compared here.
    if (const std::string failed = "not converted: "; c.reason.rfind(failed, 0) == 0) {
      // What failed begins the sentence: a name that begins it as it is, a word capitalised.
      const std::string what = c.reason.substr(failed.size());
      const bool named = what.rfind(out, 0) == 0 || what.rfind(subOut, 0) == 0;
      // For example "its folder ... is a file" has to begin the sentence as "Its folder ...",
      // while a path stays as it is, since a capital would make it another name. Only the
      // beginning is compared, because the sentence may go on after it.
      EXPECT_EQ(outcomeVerdict(o).sentence.substr(0, what.size()), named ? what : withCapital(what)) << c.what;
    }
    const std::string outputPath = joinedPath("out", c.output);
    const auto there = disk.files.find(outputPath);
    // The end of the map is ruled out before the bytes are compared, so a missing output fails the
    // row instead of reading past the map.
    if (c.outputAfter) {
      EXPECT_TRUE(there != disk.files.end() && there->second == bytesOf(*c.outputAfter)) << c.what;
    } else {
      EXPECT_TRUE(there == disk.files.end()) << c.what;
    }
    // This matters most in the rows where a write, a read-back or a rename fails, since there a
    // temporary file had been begun and has to be removed on the way out.
    EXPECT_EQ(disk.temporariesLeft(), std::vector<std::string>{}) << c.what;
    EXPECT_TRUE(disk.files.at(in) == bytesOf(c.input)) << c.what << ": the input is never touched";
  }
}

// A conversion that keeps the file whole but changes a byte of the weather data.
MemoryConversion faultyConversion(std::vector<std::byte> input, LayoutType from, LayoutType to) {
  // The real conversion runs first, and then one bit is flipped. Length and framing stay as they
  // were, so the result still reads as a whole file of the new layout. Exclusive or with 1 changes
  // the byte whatever its value, where storing a fixed value might happen to store the same one.
  MemoryConversion run = convertInMemory(std::move(input), from, to);
  run.output[10] ^= std::byte{1};  // in the first record's body, in every layout
  return run;
}

// The converter is replaced through the target, and the rest of the step is the real one. Only a
// comparison of the weather data with the input's can catch this fault.
TEST(ConvertFile, AConvertersFaultIsNeverNamed) {
  MemoryDisk disk;
  disk.folders = {"", "in", "out"};
  disk.files[in] = bytesOf(framed(1));
  OutputTarget target{3, "out"};
  target.convert = faultyConversion;
  const FileOutcome o = convertFile(disk, in, "x.wth", target);
  EXPECT_EQ(outcomeReason(o), "not converted: the output failed its check (it holds other weather data than the input)");
  // No temporary file either: the converted bytes are compared with the input while still in
  // memory, ahead of the first write. The read-back checks in the table come after it.
  EXPECT_TRUE(disk.files.count(out) == 0 && disk.temporariesWritten == 0) << "nothing written";
}

// A dry run ends each file where the run would first write: as the run ends it for whatever reading
// shows, "would convert" or "would copy" for the rest; the disk as it was.
TEST(ConvertFile, ADryRunEndsBeforeTheFirstWrite) {
  // The same table as the real run, so a new row is tried both ways and the two cannot drift
  // apart.
  for (const Case& c : everyEnd()) {
    MemoryDisk disk;
    disk.folders = {"", "in", "out"};
    disk.files[in] = bytesOf(c.input);
    c.arrange(disk);
    // Copied after the row is arranged, so that what the row itself put on the disk belongs to the
    // state that has to stay.
    const auto files = disk.files;
    const auto folders = disk.folders;
    const FileOutcome o = convertFile(disk, in, c.output, OutputTarget{3, "out", true});
    // The flag is asked first because it overrides the real ending, whatever that is. When another
    // run names the output first, the real run ends as alreadyThere and a read-back that fails
    // ends as notConverted, yet for both the dry run can only say wouldConvert.
    const OutcomeKind expected = c.onlyAWriteShows             ? OutcomeKind::wouldConvert
                                 : c.kind == OutcomeKind::converted ? OutcomeKind::wouldConvert
                                 : c.kind == OutcomeKind::copied    ? OutcomeKind::wouldCopy
                                                                    : c.kind;
    EXPECT_EQ(o.kind, expected) << c.what;
    EXPECT_EQ(outcomeReason(o), expected == OutcomeKind::notConverted ? c.reason : "") << c.what;
    EXPECT_TRUE(disk.files == files && disk.folders == folders) << c.what << ": nothing written";
    EXPECT_EQ(disk.temporariesWritten, 0u) << c.what;
  }
  // No output folder yet, nor the folder below it: the run would make both.
  MemoryDisk disk;
  // Here even "out" is missing, which must not count as a problem.
  disk.folders = {"", "in"};
  disk.files[in] = bytesOf(framed(1));
  const FileOutcome o = convertFile(disk, in, joinedPath("sub", "x.wth"), OutputTarget{3, "out", true});
  EXPECT_EQ(o.kind, OutcomeKind::wouldConvert);
  // The output is shown with its whole path although neither of its folders exists.
  EXPECT_EQ(o.outputShown, subOut);
  EXPECT_EQ(disk.folders, (std::set<std::string>{"", "in"}));
}

// One disk serves all three inputs because a dry run leaves the output name free. After a real run
// the second step would find the first one's output there and end as alreadyThere.
TEST(ConvertFile, WhatADryRunsReportSays) {
  MemoryDisk disk;
  disk.folders = {"", "in", "out"};
  const OutputTarget dry{3, "out", true};
  disk.files[in] = bytesOf(framed(1));
  const FileOutcome convert = convertFile(disk, in, "x.wth", dry);
  EXPECT_EQ(outcomeVerdict(convert).badge, "Ready");
  EXPECT_EQ(outcomeVerdict(convert).sentence, "Layout 1 (Liant/RM), all 24 records complete: ready to convert.");
  // The layout kept with the input is the one it was read in, not the one it would be converted
  // to.
  EXPECT_EQ(convert.input->wholeLayout, LayoutType::liantRm);
  disk.files[in] = bytesOf(three);
  const FileOutcome copy = convertFile(disk, in, "x.wth", dry);
  EXPECT_EQ(copy.kind, OutcomeKind::wouldCopy);
  EXPECT_EQ(outcomeVerdict(copy).badge, "Already in layout 3");
  EXPECT_EQ(outcomeVerdict(copy).sentence, "It is already in layout 3 (Microsoft): it would be copied unchanged.");
  // Layout 3 alone is not enough for a copy: without the end marker the bytes are not those kelbar
  // writes, so the file counts as one to convert and its badge is Ready.
  disk.files[in] = bytesOf(framed(3, false));
  const FileOutcome again = convertFile(disk, in, "x.wth", dry);
  EXPECT_EQ(again.kind, OutcomeKind::wouldConvert);
  EXPECT_EQ(outcomeVerdict(again).badge, "Ready");
  EXPECT_EQ(outcomeVerdict(again).sentence,
            "It is in layout 3 but lacks the end marker 82 that ends a layout-3 file, which kelbar writes: ready to "
            "convert.");
}

// An input whose times are recent is read again a moment later, and its output named only when it
// holds the same bytes; one that changed is started again from what it holds then, and one that
// never holds still is not converted. A file with old times is read once.
TEST(ConvertFile, ARecentInputIsReadAgainBeforeItsOutputIsNamed) {
  // Also in layout 1, so that the input is still a file to convert after the change and only its
  // station tells which version was used.
  const std::string other = kelbar::testing::frameFile(1, otherStation);
  struct Row {
    const char* what;
    bool recent;
    int writerHolds;         // readings that find another program holding it open for writing
    int changesAtReading;    // the reading before which another station is written over it (0: none)
    int touchedAtReading;    // the reading before which the same bytes are written again (0: none)
    // A try that goes well takes two readings of a recent input. A change before reading 2 spoils
    // the first try, and the second takes readings 3 and 4: four in all. A writer that holds the
    // file for two readings ends two tries at their first reading, then 3 and 4 succeed: four
    // again. A change before reading 1 is simply what the first try reads, and two are enough.
    std::size_t readings;    // of the input, in all
    std::optional<std::string> output;
  };
  const Row rows[] = {
      {"old times: read once", false, 0, 0, 0, 1, three},
      {"recent, holding still: read again, then named", true, 0, 0, 0, 2, three},
      {"recent, another station written before the second reading: started again", true, 0, 2, 0, 4,
       kelbar::testing::frameFile(3, otherStation)},
      {"recent, another station written before the first reading", true, 0, 1, 0, 2,
       kelbar::testing::frameFile(3, otherStation)},
      {"recent, the same bytes written again before the second reading: started again", true, 0, 0, 2, 4, three},
      {"held open for writing twice, then let go", true, 2, 0, 0, 4, three},
      {"held open for writing at every start", true, 1000, 0, 0, fileAttempts, std::nullopt},
  };
  for (const Row& row : rows) {
    // The counts are the same for both: a dry run also reads a recent input again before it says
    // what would happen.
    for (const bool dryRun : {false, true}) {
      MemoryDisk disk;
      disk.folders = {"", "in", "out"};
      disk.files[in] = bytesOf(framed(1));
      if (row.recent) disk.recentInputs.insert(in);
      if (row.writerHolds) disk.writerHolds[in] = row.writerHolds;
      std::size_t readings = 0;
      disk.beforeStep = [&](const std::string& step, const std::string& path) {
        // The disk also announces readings of other files, such as an output or a temporary one,
        // and those must not move the count.
        if (step != "read" || path != in) return;
        ++readings;
        // The count goes up before the reading takes place, so a 2 in the row changes the file
        // between the first and the second reading. It is at least 1 here, so a 0 in the row never
        // matches.
        if (readings == static_cast<std::size_t>(row.changesAtReading)) disk.files[in] = bytesOf(other);
        // The bytes stay and only the time moves, so a new start in this row shows that the time
        // is compared as well as the contents.
        if (readings == static_cast<std::size_t>(row.touchedAtReading)) ++disk.modifiedAt[in];
      };
      bool namedBeforeSecondReading = false;
      // A copy of the counting hook, taken before the member is replaced. The new hook calls it;
      // calling disk.beforeStep from there instead would call itself without end.
      const auto watch = disk.beforeStep;
      disk.beforeStep = [&](const std::string& step, const std::string& path) {
        // Limited to recent inputs, since one with old times is rightly named after a single
        // reading.
        if (step == "rename" && disk.inputReadings < 2 && row.recent) namedBeforeSecondReading = true;
        watch(step, path);
      };
      const FileOutcome o = convertFile(disk, in, "x.wth", OutputTarget{3, "out", dryRun});
      EXPECT_EQ(disk.inputReadings, row.readings) << row.what << (dryRun ? " (dry run)" : "");
      EXPECT_FALSE(namedBeforeSecondReading) << row.what;
      EXPECT_EQ(disk.temporariesLeft(), std::vector<std::string>{}) << row.what;
      // The rest of the loop looks at the output, which a dry run does not write, so it stops here
      // once the kind and the absent output are checked.
      if (dryRun) {
        EXPECT_EQ(o.kind, row.output ? OutcomeKind::wouldConvert : OutcomeKind::notConverted) << row.what;
        EXPECT_EQ(disk.files.count(out), 0u) << row.what;
        continue;
      }
      if (row.output) {
        EXPECT_EQ(o.kind, OutcomeKind::converted) << row.what;
        EXPECT_TRUE(disk.files.count(out) && disk.files.at(out) == bytesOf(*row.output)) << row.what;
      } else {
        // The same words as for an input that changes while it is read: the user has the same
        // thing to do in either case.
        EXPECT_EQ(outcomeReason(o), "being written by another program: not converted, run again when it is done") << row.what;
        EXPECT_EQ(outcomeVerdict(o).badge, "Not converted") << row.what;
        EXPECT_EQ(disk.files.count(out), 0u) << row.what;
      }
    }
  }
}

// The report gives a header wherever the first record was read whole: in a damaged file that fails
// past it too, never in one that fails in it.
TEST(ConvertFile, TheHeaderOfADamagedFile) {
  // The cuts follow from the record size: 100000 bytes end in record 17, so a record takes roughly
  // 6,000. 9000 bytes then hold the first record and part of the second, while 3000 end inside the
  // first.
  const struct {
    const char* what;
    std::string input;
    bool header;
  } rows[] = {{"whole", framed(1), true},
              {"cut in record 17", framed(1).substr(0, 100000), true},
              {"cut in record 2", framed(1).substr(0, 9000), true},
              {"cut in record 1", framed(1).substr(0, 3000), false}};
  for (const auto& row : rows) {
    MemoryDisk disk;
    disk.folders = {"", "in", "out"};
    disk.files[in] = bytesOf(row.input);
    const FileOutcome o = convertFile(disk, in, "x.wth", OutputTarget{3, "out", true});
    const std::string csv = csvRow(in, o);
    // Six commas right before the line end mean that the last cells are empty, which is how a row
    // without a header looks. One filled header cell is enough to break that ending.
    EXPECT_EQ(!csv.ends_with(",,,,,,\r\n"), row.header) << row.what << ": " << csv;
  }
}

// The steps share one disk and build on each other: the output of the first is what the second
// finds, and it has to be removed before the third.
TEST(ConvertFile, WhatTheReportSaysOfEachEnd) {
  MemoryDisk disk;
  disk.folders = {"", "in", "out"};
  disk.files[in] = bytesOf(framed(3, false));
  const FileOutcome rewritten = convertFile(disk, in, "x.wth", OutputTarget{3, "out"});
  EXPECT_EQ(outcomeVerdict(rewritten).badge, "Converted");
  // The two escaped bytes are the middle dot in UTF-8. The space after them is needed: a hex
  // escape takes in whatever hex digits follow it.
  EXPECT_EQ(outcomeVerdict(rewritten).sentence,
            "It was in layout 3 but lacks the end marker 82 that ends a layout-3 file, which kelbar writes: converted as " +
                out + " \xC2\xB7 checked: layout 3, all 24 records complete.");
  // The input still lacks its end marker while the output has it, so the two files differ. It ends
  // as alreadyThere because the output is compared with what the conversion gives, not with the
  // input.
  const FileOutcome again = convertFile(disk, in, "x.wth", OutputTarget{3, "out"});
  EXPECT_EQ(again.kind, OutcomeKind::alreadyThere);
  EXPECT_EQ(outcomeVerdict(again).badge, "Already there") << "not Converted: the summary counts it as already there";
  EXPECT_EQ(again.outputShown, out);
  // A missing end marker does not make a file less than whole: its layout is still known.
  EXPECT_EQ(again.input->wholeLayout, LayoutType::microsoft);

  // The layout-1 input converts to the very bytes that the first step left as output. Unless that
  // file is erased, the step would end as alreadyThere and never reach the write that finds the
  // disk full.
  disk.files[in] = bytesOf(framed(1));
  disk.writeErrors["out"] = testing::diskFullError();
  disk.files.erase(out);
  const FileOutcome full = convertFile(disk, in, "x.wth", OutputTarget{3, "out"});
  EXPECT_TRUE(full.stopsRun) << "a full disk stops new files";
  // Replaces the disk-full error for the same folder. The output name is still free, as the failed
  // write named nothing, so this call reaches its write too. Another kind of write error concerns
  // this file alone, and the run goes on to the next.
  disk.writeErrors["out"] = testing::ioFailure();
  EXPECT_FALSE(convertFile(disk, in, "x.wth", OutputTarget{3, "out"}).stopsRun);
}

}  // namespace
}  // namespace kelbar::batch
