// The run on the disk in memory: what it says comes in the files' order whatever the number of
// jobs, the counts add up, a full disk stops new files; and the run's small decisions.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

#include "batch/batch_options.h"
#include "batch/batch_paths.h"
#include "batch/batch_report.h"
#include "batch/batch_run.h"
#include "batch/disk_errors.h"
#include "batch/kept_report.h"
#include "batch/memory_disk.h"
#include "batch/system_disk.h"
#include "batch/temporary_files.h"
#include "end_to_end/weather_files.h"
#include "frame/platform.h"

namespace kelbar::batch {
namespace {

using testing::bytesOf;
using testing::MemoryDisk;

// Runs the batch on a disk held in memory and compares what it says, reports and leaves behind.
// runOn is the common path: it sets the options, collects the inputs, runs the batch and returns
// both text streams, the CSV report and the status as one Said. Runs given the same MemoryDisk
// build on each other, since outputs stay there, and some tests depend on that order. The later
// tests call the small decisions directly: job counts, name clashes, the summary, temporary names
// and parent folders.
struct Said {
  std::string out, err, report;
  int status;
};

// What the run says, kept.
class KeptText final : public RunText {
 public:
  bool out(std::string_view text) override {
    out_ += text;
    return true;
  }
  // Both kinds of error text go into one string, so their order among themselves is kept and can
  // be compared.
  void err(std::string_view text) override { err_ += text; }
  void errRaw(std::string_view bytes) override { err_ += bytes; }
  std::string out_, err_;
};

Said runOn(MemoryDisk& disk, const std::vector<std::string>& paths, unsigned jobs, bool dryRun = false,
          bool quiet = false) {
  BatchOptions options;
  options.to = 3;
  options.into = "out";
  options.jobs = jobs;
  options.dryRun = dryRun;
  options.quiet = quiet;
  // A name of the test's own: tests may run at once.
  const std::string reportPath = (std::filesystem::temp_directory_path() /
                                  ("kelbar-run-test-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                                   "-" + std::to_string(jobs) + ".csv"))
                                     .string();
  options.report = reportPath;
  const InputList inputs = collectInputs(disk, paths, options.into);
  KeptText text;
  int status = 0;
  {
    ReportFile report(reportPath);
    EXPECT_EQ(report.write(csvHeader()), 0);
    status = runBatch(disk, options, inputs, &report, text);
  }
  Said said{text.out_, text.err_, {}, status};
  {
    std::ifstream file(reportPath, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    said.report = text.str();
  }  // closed before it is removed, as Windows wants
  std::filesystem::remove(reportPath);
  return said;
}

// A folder of many files: converted, copied, damaged, not weather files, and two with one output
// (lib/b/s101.wth, named again by itself, and lib/s101.wth).
void fillLibrary(MemoryDisk& disk) {
  disk.folders = {"", "lib", "out", joinedPath("lib", "a"), joinedPath("lib", "b")};
  // Layouts go round 1, 2, 3, 4. Six files are cut short (k = 3, 10, 17, 24, 31, 38) and four
  // replaced by notes (k = 5, 16, 27, 38); 38 is in both sets and ends as notes, so 9 of the 40
  // are bad. Of the ten in layout 3, k = 10 and 38 are bad, which leaves 8 to copy.
  for (int k = 0; k < 40; ++k) {
    const auto bodies = kelbar::testing::makeBodies(24, static_cast<std::uint32_t>(k));
    std::string file = kelbar::testing::frameFile(1 + k % 4, bodies);
    if (k % 7 == 3) file = file.substr(0, 5000 + 1000 * static_cast<std::size_t>(k));
    if (k % 11 == 5) file = std::string("notes of station ").append(std::to_string(k));
    const std::string name = std::string("s").append(std::to_string(100 + k)).append(".wth");
    disk.files[joinedPath(k % 2 ? "lib" : joinedPath("lib", "a"), name)] = bytesOf(file);
  }
  // The same bytes under a second folder: the clash over s101.wth comes from the names, not the
  // contents.
  disk.files[joinedPath(joinedPath("lib", "b"), "s101.wth")] = disk.files[joinedPath("lib", "s101.wth")];
}

TEST(RunBatch, TheFilesOrderWhateverTheJobs) {
  // Two disks filled alike, because a run writes its outputs into the disk it is given and would
  // change what the next one finds.
  MemoryDisk one, many;
  fillLibrary(one);
  fillLibrary(many);
  const Said first = runOn(one, {"lib", joinedPath(joinedPath("lib", "b"), "s101.wth")}, 1);
  const Said second = runOn(many, {"lib", joinedPath(joinedPath("lib", "b"), "s101.wth")}, 8);
  EXPECT_EQ(first.status, 1);
  // 42 is the 40 files, the copy in lib/b and that copy named again. The 10 not converted are the
  // 9 bad files and lib/s101.wth, which loses its output's name. Besides the 8 copies, 22 others
  // of the 40 convert, and lib/b/s101.wth does so twice, for two outputs: 24.
  EXPECT_EQ(first.out, "42 files: 24 converted, 8 copied (already in layout 3), 10 not converted\n");
  EXPECT_EQ(second.out, first.out);
  EXPECT_EQ(second.err, first.err);
  EXPECT_EQ(second.report, first.report);
  // One header line and 42 rows: files that were not converted have a row too.
  EXPECT_EQ(std::count(first.report.begin(), first.report.end(), '\n'), 43);
  EXPECT_NE(first.err.find("s101.wth: not converted: its output s101.wth is that of " +
                           joinedPath(joinedPath("lib", "b"), "s101.wth") + "\n"),
            std::string::npos)
      << first.err;
  EXPECT_TRUE(one.files == many.files) << "the same outputs";
  EXPECT_EQ(one.temporariesLeft(), std::vector<std::string>{});
}

// getline drops the LF and adds no empty line after a final one, so text ending in LF gives as
// many lines as it has LFs.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A dry run says what the run then does: the same problems in the same words and the same status,
// the counts in the conditional, for each file the run writes a line with its output; and it writes
// nothing but the report, whose rows are the run's but for the verdicts of the files it would write.
// The runs in turn: a dry run, a quiet one, the run, a dry run again.
TEST(RunBatch, ADryRunSaysWhatTheRunThenDoes) {
  MemoryDisk disk;
  fillLibrary(disk);
  const std::vector<std::string> paths = {"lib", joinedPath(joinedPath("lib", "b"), "s101.wth")};
  // Copies taken before the first run, to compare the disk with afterwards.
  const auto files = disk.files;
  const auto folders = disk.folders;
  const Said dry = runOn(disk, paths, 4, true);
  // Has to be worked out here: the real run two lines on writes into the same disk.
  const bool untouched = disk.files == files && disk.folders == folders;
  const Said quiet = runOn(disk, paths, 4, true, true);
  const Said real = runOn(disk, paths, 4);
  // The outputs of the real run are on the disk by now, so this dry run finds them already there.
  const Said again = runOn(disk, paths, 4, true);
  EXPECT_TRUE(untouched) << "nothing written";
  EXPECT_EQ(dry.status, real.status);
  // The same problems, in the same words, from each of the four runs.
  EXPECT_FALSE(dry.err.empty());
  // This covers the last run too: files already there are told on standard output and add nothing
  // to the problems.
  for (const Said* run : {&quiet, &real, &again}) EXPECT_EQ(run->err, dry.err);
  EXPECT_EQ(quiet.out, "") << "--quiet: only the problems";

  const std::vector<std::string> lines = linesOf(dry.out);
  ASSERT_FALSE(lines.empty());
  // The last line is the summary and the rest are the plan; the assertion above keeps end() - 1
  // valid.
  const std::vector<std::string> plan(lines.begin(), lines.end() - 1);
  EXPECT_EQ(lines.back(), "42 files: 24 would be converted, 8 would be copied (already in layout 3), 10 would not be "
                          "converted");
  EXPECT_EQ(real.out, "42 files: 24 converted, 8 copied (already in layout 3), 10 not converted\n");
  std::size_t written = 0;
  // Adds 1 for a path under "out": 24 converted and 8 copied make 32.
  for (const auto& [path, bytes] : disk.files) written += path.starts_with("out");
  EXPECT_EQ(plan.size(), written) << "a line for each output the run wrote";
  for (const std::string& line : plan) {
    const std::size_t to = line.find(" to ");
    const std::string input = line.substr(0, line.find(": would "));
    ASSERT_NE(to, std::string::npos) << line;
    const std::string output = line.substr(to + 4);
    // A planned output must exist after the real run; this also guards the at() calls below, which
    // throw for a missing path.
    ASSERT_TRUE(disk.files.count(output)) << line;
    if (line.find(": would copy (already in layout 3) to ") != std::string::npos)
      EXPECT_TRUE(disk.files.at(output) == disk.files.at(input)) << line;
    else
      EXPECT_EQ(line, input + ": would convert to " + output);
  }
  const std::vector<std::string> dryRows = linesOf(dry.report), realRows = linesOf(real.report);
  ASSERT_EQ(dryRows.size(), realRows.size());
  for (std::size_t i = 0; i < dryRows.size(); ++i) {
    // Rows of files that were not written are identical in both reports; the checks below are for
    // those that differ.
    if (dryRows[i] == realRows[i]) continue;
    // The two verdicts sit in the same cell, so its position in the real row serves for both.
    // ",Ready," has 7 characters, so converted + 7 ends just behind it in the dry row; ",Already
    // in layout 3," has 21. The text between that cell and the output's is left uncompared, since
    // it may differ.
    const std::size_t converted = realRows[i].find(",Converted,"), copied = realRows[i].find(",Already in layout 3,");
    if (converted != std::string::npos)
      EXPECT_EQ(dryRows[i].substr(0, converted + 7), realRows[i].substr(0, converted) + ",Ready,");
    else
      EXPECT_EQ(dryRows[i].substr(0, copied + 21), realRows[i].substr(0, copied + 21)) << realRows[i];
    // From the output's cell on: the output and the header.
    EXPECT_TRUE(dryRows[i].ends_with(realRows[i].substr(realRows[i].rfind(",out")))) << dryRows[i];
  }
  // Files already there do not turn the status into success: the same 10 problems remain, so it is
  // still 1.
  EXPECT_EQ(again.status, real.status);
  const std::vector<std::string> second = linesOf(again.out);
  // The 32 outputs have a line each, now saying they are there, and the summary follows.
  EXPECT_EQ(second.size(), plan.size() + 1);
  EXPECT_NE(std::find(second.begin(), second.end(),
                      "lib" + std::string(1, platform::pathSeparators[0]) + "s109.wth: already there as " +
                          joinedPath("out", "s109.wth")),
            second.end())
      << again.out;
  EXPECT_EQ(second.back(), "42 files: 0 would be converted, 0 would be copied (already in layout 3), 32 already "
                           "there, 10 would not be converted");
}

TEST(RunBatch, AFullDiskStopsNewFiles) {
  MemoryDisk disk;
  disk.folders = {"", "in", "out"};
  for (int k = 1; k <= 5; ++k)
    disk.files[joinedPath("in", std::string("f").append(std::to_string(k)).append(".wth"))] =
        bytesOf(kelbar::testing::frameFile(1, kelbar::testing::makeBodies(24, static_cast<std::uint32_t>(k))));
  disk.beforeStep = [&](const std::string& step, const std::string&) {
    if (step == "write" && disk.temporariesWritten == 3) disk.writeErrors["out"] = testing::diskFullError();
  };
  const Said said = runOn(disk, {"in"}, 1);
  EXPECT_EQ(said.status, 1);
  EXPECT_EQ(said.out, "5 files: 2 converted, 0 copied (already in layout 3), 1 not converted, 2 not started\n");
  EXPECT_TRUE(said.err.ends_with("kelbar-batch: the disk is full: 2 files were not started; make room, then run the "
                                 "same command again\n"))
      << said.err;
}

// A run of one job into a report in memory: each file's row is written as the file ends.
Said runIntoReport(MemoryDisk& disk, const std::vector<std::string>& paths, testing::KeptReport& report) {
  BatchOptions options;
  options.to = 3;
  options.into = "out";
  options.jobs = 1;
  options.report = "report.csv";
  KeptText text;
  const int status = runBatch(disk, options, collectInputs(disk, paths, options.into), &report, text);
  return {text.out_, text.err_, report.kept, status};
}

std::string numbered(std::size_t k) { return std::string("f").append(std::to_string(k)).append(".wth"); }

// A report that cannot be written stops the run at the row that failed, as a full disk stops it:
// no file is started after it, and the files not started are said once, by the report's line when
// only the report failed, by the disk's when an output found the disk full too.
TEST(RunBatch, AReportThatCannotBeWrittenStopsTheRun) {
  const std::string full = systemReason(testing::diskFullError()), io = systemReason(testing::ioFailure());
  const std::string lead = "kelbar-batch: report.csv: the report could not be written: ";
  struct Row {
    const char* what;
    std::size_t failingRow;   // the row whose write fails first (0 the first file's); none past the last
    int error, closeError;
    std::size_t fullAtWrite;  // the output write that finds the disk full (1 the first); 0 none
    std::string err, out;
  };
  const Row rows[] = {
      {"the third file's row", 2, testing::diskFullError(), 0, 0,
       lead + full + "; 2 files were not started; run the same command again once it can be written\n",
       "5 files: 3 converted, 0 copied (already in layout 3), 0 not converted, 2 not started\n"},
      {"the last row", 4, testing::ioFailure(), 0, 0, lead + io + "\n",
       "5 files: 5 converted, 0 copied (already in layout 3), 0 not converted\n"},
      {"the closing", 5, 0, testing::ioFailure(), 0, lead + io + "\n",
       "5 files: 5 converted, 0 copied (already in layout 3), 0 not converted\n"},
      {"the third file's output and its row", 2, testing::diskFullError(), 0, 3,
       joinedPath("in", "f3.wth") + ": not converted: " + joinedPath("out", "f3.wth") + " could not be written: " +
           full + "\nkelbar-batch: the disk is full: 2 files were not started; make room, then run the same command "
                  "again\n" + lead + full + "\n",
       "5 files: 2 converted, 0 copied (already in layout 3), 1 not converted, 2 not started\n"},
  };
  for (const Row& r : rows) {
    MemoryDisk disk;
    disk.folders = {"", "in", "out"};
    for (int k = 1; k <= 5; ++k)
      disk.files[joinedPath("in", numbered(k))] =
          bytesOf(kelbar::testing::frameFile(1, kelbar::testing::makeBodies(24, static_cast<std::uint32_t>(k))));
    disk.beforeStep = [&](const std::string& step, const std::string&) {
      if (step == "write" && disk.temporariesWritten == r.fullAtWrite) disk.writeErrors["out"] = testing::diskFullError();
    };
    testing::KeptReport report(r.failingRow, r.error, r.closeError);
    const Said said = runIntoReport(disk, {"in"}, report);
    EXPECT_EQ(said.status, 1) << r.what;
    EXPECT_EQ(said.err, r.err) << r.what;
    EXPECT_EQ(said.out, r.out) << r.what;
    EXPECT_EQ(std::count(said.report.begin(), said.report.end(), '\n'), static_cast<long>(std::min<std::size_t>(r.failingRow, 5)))
        << r.what << ": the rows before the one that failed";
    EXPECT_EQ(report.writes, std::min<std::size_t>(r.failingRow + 1, 5)) << r.what << ": no write after the failed one";
    for (std::size_t k = r.failingRow + 2; k <= 5; ++k)
      EXPECT_FALSE(disk.files.count(joinedPath("out", numbered(k)))) << r.what << ": " << k;
  }
}

// A folder named with this system's separator at its end: its files are named with one separator,
// in the messages and in the report alike.
TEST(RunBatch, AFolderNamedWithASeparatorAtItsEnd) {
  const std::string s(1, platform::pathSeparators[0]);
  MemoryDisk disk;
  disk.folders = {"", "in", "out"};
  disk.files["in" + s + "a.wth"] = bytesOf(kelbar::testing::frameFile(1, kelbar::testing::makeBodies(24, 1)));
  disk.files["in" + s + "n.wth"] = bytesOf("station notes");
  testing::KeptReport report;
  const Said said = runIntoReport(disk, {"in" + s}, report);
  EXPECT_EQ(said.err, "in" + s + "n.wth: matches no layout: its first bytes are 73 74 61 74\n");
  EXPECT_TRUE(said.report.starts_with("in" + s + "a.wth,1 Liant/RM,Converted,")) << said.report;
  EXPECT_NE(said.report.find("\r\nin" + s + "n.wth,,Not a weather file,"), std::string::npos) << said.report;
}

// The output folder is listed once, before its first file: an output whose name the listing lacks
// is not looked for before it is written, and a file that takes the name after the listing is met
// by the naming, never replaced, and judged as one there before the run (this run's very bytes:
// already there; other bytes: in the way, in the same words).
TEST(RunBatch, OutputNamesAreJudgedFromTheFolderListing) {
  const std::string in = "in", out = "out";
  const auto framed = [](int layout, std::uint32_t seed) {
    return bytesOf(kelbar::testing::frameFile(layout, kelbar::testing::makeBodies(24, seed)));
  };
  const std::map<std::string, testing::Bytes> taking = {{joinedPath(out, "same.wth"), framed(3, 1)},
                                               {joinedPath(out, "other.wth"), framed(3, 9)}};
  const auto fill = [&](MemoryDisk& disk) {
    disk.folders = {"", in, out};
    disk.files[joinedPath(in, "same.wth")] = framed(1, 1);
    disk.files[joinedPath(in, "other.wth")] = framed(2, 2);
    disk.files[joinedPath(in, "new.wth")] = framed(4, 3);
  };
  MemoryDisk before, after;
  fill(before);
  fill(after);
  for (const auto& [path, bytes] : taking) before.files[path] = bytes;
  std::vector<std::string> lookedAt;  // output names read before their naming
  after.beforeStep = [&](const std::string& step, const std::string& path) {
    if (step == "read" && path.starts_with(out) && !temporaryOwner(std::filesystem::path(path).filename().string())) lookedAt.push_back(path);
    if (step == "rename" && taking.count(path)) after.files[path] = taking.at(path);
  };
  const Said there = runOn(before, {in}, 1), came = runOn(after, {in}, 1);
  EXPECT_EQ(came.err, there.err);
  EXPECT_EQ(came.report, there.report);
  EXPECT_EQ(came.out, there.out);
  EXPECT_EQ(there.out, "3 files: 1 converted, 0 copied (already in layout 3), 1 already there, 1 not converted\n");
  EXPECT_EQ(lookedAt, (std::vector<std::string>{joinedPath(out, "other.wth"), joinedPath(out, "same.wth")}))
      << "only the names that were taken, each once the naming met it";
  EXPECT_EQ(after.files.at(joinedPath(out, "other.wth")), taking.at(joinedPath(out, "other.wth")));
  EXPECT_EQ(after.temporariesLeft(), std::vector<std::string>{});
}

TEST(RunBatch, JobsAreCappedAtAFewPerProcessor) {
  struct Row {
    unsigned asked, processors;
    std::size_t files, jobs;
  };
  // Asking for 0 takes the number of processors, 8. A larger wish is capped at four per processor,
  // 100000 becoming 4 * 8 = 32, and at the number of files, 8 becoming 2. An unknown processor
  // count of 0 is taken as 1, so 5 becomes 4; no files need no jobs.
  const Row rows[] = {{0, 8, 1000, 8}, {100000, 8, 1000, 32}, {3, 8, 1000, 3}, {0, 8, 2, 2}, {5, 0, 10, 4}, {0, 4, 0, 0}};
  for (const Row& r : rows) EXPECT_EQ(jobCount(r.asked, r.processors, r.files), r.jobs) << r.asked << " " << r.processors;
}

TEST(RunBatch, NamesThatClashAsTheSystemComparesThem) {
  const std::vector<BatchInput> files = {{joinedPath("a", "x.wth"), "x.wth", {}},
                                         {joinedPath("b", "X.WTH"), "X.WTH", {}},
                                         {joinedPath("c", "x.wth"), "x.wth", {}}};
  // The result runs parallel to files: an entry is the path of the first input with the same
  // output, or empty when the name is still free.
  const std::vector<std::string> clashes = clashingInputs(files);
  EXPECT_EQ(clashes[0], "");
  // Differs in case alone, so it clashes just where the system ignores case in names.
  EXPECT_EQ(clashes[1], platform::namesIgnoreCase ? files[0].path : "");
  // The first holder is named, a/x.wth, even where the second input clashes with it as well.
  EXPECT_EQ(clashes[2], files[0].path);
}

TEST(RunBatch, TheSummary) {
  RunCounts c;
  c.files = 1200;
  c.converted = 1000;
  c.copied = 150;
  c.notConverted = 50;
  // Counts of files already there, not started and temporaries removed are 0 here and are left
  // out; thousands get commas.
  EXPECT_EQ(summaryLine(c, 3), "1,200 files: 1,000 converted, 150 copied (already in layout 3), 50 not converted");
  c.alreadyThere = 2;
  c.notStarted = 1;
  c.leftTemporaries = 3;
  // The parts now add up to 1,203 while files is still 1,200: the line prints the counts it is
  // given and does not add them up.
  EXPECT_EQ(summaryLine(c, 4),
            "1,200 files: 1,000 converted, 150 copied (already in layout 4), 2 already there, 50 not converted, 1 not "
            "started; 3 temporary files of killed runs removed");
}

TEST(TemporaryFiles, NamesTellWhoseTheyWere) {
  EXPECT_EQ(temporaryName("0a1b2c3d", 4242, 7), ".kelbar-0a1b2c3d-4242-7.tmp");
  // The owner is the machine's tag and the process number; the last number tells one process's
  // files apart and is not part of it.
  EXPECT_EQ(temporaryOwner(".kelbar-0a1b2c3d-4242-7.tmp"), (TemporaryOwner{"0a1b2c3d", 4242}));
  // Near misses: a missing or empty last number, an empty tag, a tag with a hyphen, a process
  // number with a letter, no leading dot, and text after or before the pattern. A loose match
  // could have a stranger's file removed.
  for (const char* other : {".kelbar-0a1b2c3d-4242.tmp", ".kelbar--4242-7.tmp", ".kelbar-a-b-4242-7.tmp",
                            ".kelbar-h-42x-7.tmp", "kelbar-h-1-2.tmp", ".kelbar-h-1-2.tmpx", ".x.wth.kelbar-1-2.tmp",
                            ".kelbar-h-1-.tmp"})
    EXPECT_FALSE(temporaryOwner(other)) << other;
}

// Whose a file is, is told by whether a run holds it, never by the machine and process its name
// gives: this run's own number (a killed run's, which this run now has), a number that no process
// has, or another machine's.
TEST(TemporaryFiles, TheSweepRemovesWhatNoRunHolds) {
  struct Row {
    std::string name;
    bool held;     // by a run going on now
    bool removed;
  };
  const Row rows[] = {
      {temporaryName("memory", 7, 0), false, true},     // a killed run's
      {temporaryName("memory", 1, 3), false, true},     // a killed run's, under this run's number
      {temporaryName("elsewhere", 7, 0), false, true},  // a killed run's of another machine
      {temporaryName("memory", 8, 0), true, false},
      {temporaryName("memory", 7, 5), true, false},     // a number that no process has
      {temporaryName("memory", 1, 4), true, false},     // this run's own number
      {temporaryName("elsewhere", 7, 1), true, false},
      {".kelbar-memory.tmp", false, false},             // not a temporary name
      {"x.wth", false, false},
  };
  MemoryDisk disk;
  disk.folders = {"", "out", joinedPath("out", temporaryName("memory", 7, 9))};  // a folder of that name stays too
  for (const Row& row : rows) {
    disk.files[joinedPath("out", row.name)] = bytesOf("part");
    if (row.held) disk.held.insert(joinedPath("out", row.name));
  }
  EXPECT_EQ(removeLeftTemporaries(disk, "out").removed, 3u);
  for (const Row& row : rows) EXPECT_EQ(disk.files.count(joinedPath("out", row.name)), row.removed ? 0u : 1u) << row.name;
  EXPECT_EQ(disk.folders.count(joinedPath("out", temporaryName("memory", 7, 9))), 1u);
  EXPECT_EQ(removeLeftTemporaries(disk, "missing").removed, 0u);
  EXPECT_EQ(removeLeftTemporaries(disk, "missing").error, 0) << "a folder not made yet holds nothing";
  disk.listErrors["out"] = testing::permissionDenied();
  const Sweep unlisted = removeLeftTemporaries(disk, "out");
  EXPECT_EQ(unlisted.removed, 0u);
  EXPECT_EQ(unlisted.error, testing::permissionDenied());
}

// A run into a folder where another run is writing: the other run's temporary file stays, and is
// renamed to its output while this run goes on (just before the sweep reaches its name); the killed
// run's is removed and counted; this run's own are held from their creation, and none is left.
TEST(TemporaryFiles, ARunBesideAnotherLeavesItsFiles) {
  MemoryDisk disk;
  disk.folders = {"", "in", "out"};
  for (int k = 1; k <= 4; ++k)
    disk.files[joinedPath("in", std::string("f").append(std::to_string(k)).append(".wth"))] =
        bytesOf(kelbar::testing::frameFile(1, kelbar::testing::makeBodies(24, static_cast<std::uint32_t>(k))));
  const std::string other = joinedPath("out", temporaryName("memory", 1, 900)), renamed = joinedPath("out", "theirs.wth");
  const std::string writing = joinedPath("out", temporaryName("memory", 1, 901));
  const std::string killed = joinedPath("out", temporaryName("memory", 2, 0));
  for (const std::string& path : {other, writing, killed}) disk.files[path] = bytesOf("part");
  disk.held = {other, writing};
  disk.beforeStep = [&](const std::string& step, const std::string& path) {
    if (step == "sweep" && path == other && disk.files.count(other)) {
      disk.files[renamed] = disk.files.at(other);
      disk.files.erase(other);
      disk.held.erase(other);
    }
  };
  const Said said = runOn(disk, {"in"}, 4);
  EXPECT_EQ(said.out, "4 files: 4 converted, 0 copied (already in layout 3), 0 not converted; 1 temporary file of "
                      "killed runs removed\n");
  EXPECT_EQ(disk.temporariesLeft(), std::vector<std::string>{writing});
  EXPECT_EQ(disk.held, std::set<std::string>{writing}) << "this run holds nothing once it is done";
  EXPECT_TRUE(disk.files.count(renamed) && disk.files.at(renamed) == bytesOf("part"));
}

TEST(BatchPaths, TheFolderAPathIsIn) {
  const std::string s(1, platform::pathSeparators[0]);
  EXPECT_EQ(parentPath("no" + s + "such" + s + "out"), "no" + s + "such");
  // Separators at the end are not taken for an empty last name, so this answers like plain "out".
  EXPECT_EQ(parentPath("out" + s + s), "");
  EXPECT_EQ(parentPath("out"), "");
  // Directly under the root the separator itself stays; an empty result would mean a relative
  // path.
  EXPECT_EQ(parentPath(s + "out"), s);
  // A doubled separator counts as one and leaves none behind at the end of the parent.
  EXPECT_EQ(parentPath("a" + s + s + "b"), "a");
}

// Where a path starts on each system, and the folders above it: a drive or share is never split.
TEST(BatchPaths, TheFoldersAboveAPathStopAtItsRoot) {
  struct Case {
    std::string path;
    std::string root, parent;                // here, a relative name for the letters and backslashes
    std::string windowsRoot, windowsParent;  // where drives and shares begin a path
  };
  const std::vector<Case> cases = {
      {"/", "/", "/", "/", "/"},
      {"/x/y", "/", "/x", "/", "/x"},
      {"//x", "/", "/", "//x", "//x"},
      {"x/y/", "", "x", "", "x"},
      {"D:\\x\\y", "", "", "D:\\", "D:\\x"},
      {"D:\\x", "", "", "D:\\", "D:\\"},
      {"D:\\", "", "", "D:\\", "D:\\"},
      {"D:/x/y", "", "D:/x", "D:/", "D:/x"},
      {"D:x", "", "", "D:", "D:"},
      {"\\x\\y", "", "", "\\", "\\x"},
      {"\\\\server\\share\\x\\y", "", "", "\\\\server\\share\\", "\\\\server\\share\\x"},
      {"\\\\server\\share\\x", "", "", "\\\\server\\share\\", "\\\\server\\share\\"},
      {"\\\\server\\share", "", "", "\\\\server\\share", "\\\\server\\share"},
      {"//server/share/x", "/", "//server/share", "//server/share/", "//server/share/"},
      {"\\\\?\\D:\\p\\q", "", "", "\\\\?\\D:\\", "\\\\?\\D:\\p"},
      {"\\\\?\\D:\\p", "", "", "\\\\?\\D:\\", "\\\\?\\D:\\"},
      {"\\\\?\\UNC\\server\\share\\p\\q", "", "", "\\\\?\\UNC\\server\\share\\", "\\\\?\\UNC\\server\\share\\p"},
      {"\\\\?\\unc\\server\\share\\p", "", "", "\\\\?\\unc\\server\\share\\", "\\\\?\\unc\\server\\share\\"},
      {"\\\\.\\pipe\\x", "", "", "\\\\.\\pipe\\", "\\\\.\\pipe\\"},
  };
  for (const Case& c : cases) {
    const bool windows = platform::drivesAndShares;
    EXPECT_EQ(pathRoot(c.path), windows ? c.windowsRoot : c.root) << c.path;
    EXPECT_EQ(parentPath(c.path), windows ? c.windowsParent : c.parent) << c.path;
  }
}

// --jobs takes any count of at least 1, however long; the run starts no more jobs than it would for 65535.
TEST(BatchOptions, AJobCountIsCappedNotRefused) {
  struct Row {
    std::string value;
    std::optional<unsigned> jobs;  // nothing when refused
  };
  const unsigned largest = std::numeric_limits<unsigned>::max();
  const Row rows[] = {
      {"1", 1},
      {"0007", 7},
      {"65535", 65535},
      {"1000000", 1000000},
      {"4294967295", largest},
      {"4294967296", largest},
      {"99999999999999999999999", largest},
      {"0", std::nullopt},
      {"000", std::nullopt},
      {"-1", std::nullopt},
      {"2x", std::nullopt},
  };
  for (const Row& row : rows) {
    const ParsedCommandLine parsed =
        parseCommandLine({{"--to", {}}, {"3", {}}, {"--into", {}}, {"out", {}}, {"--jobs=" + row.value, {}}, {"in", {}}});
    ASSERT_EQ(parsed.options.has_value(), row.jobs.has_value()) << row.value << ": " << parsed.error;
    if (row.jobs) EXPECT_EQ(parsed.options->jobs, *row.jobs) << row.value;
    else EXPECT_EQ(parsed.error, "--jobs takes a number of at least 1, not " + row.value);
  }
}

}  // namespace
}  // namespace kelbar::batch
