// kelbar-batch --dry-run against the run that follows it: the same verdict for each file, the same
// problems in the same words, the same exit status; and nothing written but the report.
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "end_to_end/batch_fixture.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

// Each row's file and verdict, the first and third cells (no name here holds a comma or a quote).
std::map<std::string, std::string> verdicts(const std::string& csv) {
  std::map<std::string, std::string> byFile;
  std::istringstream in(csv);
  std::string line;
  std::getline(in, line);  // the header
  while (std::getline(in, line)) {
    const std::size_t first = line.find(','), second = line.find(',', first + 1);
    byFile[line.substr(0, first)] = line.substr(second + 1, line.find(',', second + 1) - second - 1);
  }
  return byFile;
}

// Everything in the test's folder, folders too: each path with its bytes ("/" for a folder).
std::map<std::string, std::string> everything(const std::string& root) {
  std::map<std::string, std::string> all;
  for (const auto& e : fsys::recursive_directory_iterator(root))
    all[fsys::relative(e.path(), root).string()] = e.is_directory() ? "/" : readFile(e.path());
  return all;
}

// A library with every end a file can have: one to convert, one to copy, one already there, one
// whose output name holds something else, a damaged file, a text file, a file where a folder of an
// output goes, a clash; and a killed run's temporary file in the output folder.
TEST_F(LinuxBatch, ADryRunSaysWhatTheRunThenDoes) {
  putIn("lib/a.wth", frameFile(1, bodies));
  putIn("lib/three.wth", frameFile(3, bodies));
  putIn("lib/done.wth", frameFile(2, bodies));
  putIn("lib/partial.wth", frameFile(4, bodies));
  putIn("lib/cut.wth", frameFile(1, bodies).substr(0, 100000));
  putIn("lib/notes.wth", "station notes\n");
  putIn("lib/sub/b.wth", frameFile(2, bodies));
  putIn("other/a.wth", frameFile(4, bodies));
  putIn("out/done.wth", kelbarOutput(frameFile(2, bodies), 2, 3));
  putIn("out/partial.wth", frameFile(3, bodies).substr(0, 50000));
  putIn("out/sub", "a file where a folder goes");
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);  // a process number that no process has now
  putIn("out/" + temporaryName(std::to_string(gone), 4), "half a file");
  const std::map<std::string, std::string> before = everything(dir.path());

  const std::vector<std::string> paths = {"lib", "other/a.wth"};
  std::vector<std::string> dryArgs = {"--dry-run", "--to", "3", "--into", "out", "--report", "dry.csv"};
  dryArgs.insert(dryArgs.end(), paths.begin(), paths.end());
  const RunResult dry = batch(dryArgs);
  std::map<std::string, std::string> after = everything(dir.path());
  const std::string dryReport = get("dry.csv");
  after.erase("dry.csv");
  EXPECT_TRUE(after == before) << "nothing written but the report, the killed run's file left";
  EXPECT_EQ(dry.out,
            "lib/a.wth: would convert to out/a.wth\n"
            "lib/done.wth: already there as out/done.wth\n"
            "lib/three.wth: would copy (already in layout 3) to out/three.wth\n"
            "8 files: 1 would be converted, 1 would be copied (already in layout 3), 1 already there, 5 would not be "
            "converted\n");
  EXPECT_EQ(dry.err,
            "lib/cut.wth: not whole: it starts as layout 1 (Liant/RM), and record 17 fails there: end of file\n"
            "lib/notes.wth: matches no layout: its first bytes are 73 74 61 74\n"
            "lib/partial.wth: not converted: out/partial.wth is in the way: it is not whole (it starts as layout 3 "
            "(Microsoft), and record 8 fails there: end of file)\n"
            "lib/sub/b.wth: not converted: its folder out/sub is a file, not a folder\n"
            "other/a.wth: not converted: its output a.wth is that of lib/a.wth\n");
  EXPECT_EQ(dry.status, 1);

  std::vector<std::string> realArgs = {"--to", "3", "--into", "out", "--report", "real.csv"};
  realArgs.insert(realArgs.end(), paths.begin(), paths.end());
  const RunResult real = batch(realArgs);
  EXPECT_EQ(real.err, dry.err);
  EXPECT_EQ(real.status, dry.status);
  EXPECT_EQ(real.out, "8 files: 1 converted, 1 copied (already in layout 3), 1 already there, 5 not converted; 1 "
                      "temporary file of killed runs removed\n");
  const auto out = tree("out");
  EXPECT_TRUE(out.at("a.wth") == kelbarOutput(frameFile(1, bodies), 1, 3));
  EXPECT_TRUE(out.at("three.wth") == frameFile(3, bodies));
  EXPECT_EQ(out.size(), 5u) << "a.wth, three.wth, and done.wth, partial.wth and sub as they were";
  // The report's verdicts: those the run writes are said as what it would do, the others alike.
  std::map<std::string, std::string> said = verdicts(dryReport);
  const std::map<std::string, std::string> done = verdicts(get("real.csv"));
  ASSERT_EQ(said.size(), 8u) << dryReport;
  EXPECT_EQ(said.at("lib/a.wth"), "Ready");
  EXPECT_EQ(done.at("lib/a.wth"), "Converted");
  said["lib/a.wth"] = "Converted";
  EXPECT_EQ(said, done);
}

// An output name taken by a link to nothing: the dry run and the run say alike that it is in the
// way, and leave it as it is.
TEST_F(LinuxBatch, ALinkToNothingAtAnOutputName) {
  putIn("lib/a.wth", frameFile(1, bodies));
  putIn("lib/b.wth", frameFile(2, bodies));
  fsys::create_directory(at("out"));
  fsys::create_symlink("nowhere.wth", at("out/a.wth"));
  const std::string inTheWay = "lib/a.wth: not converted: out/a.wth is in the way: it is a link to nothing\n";
  const RunResult dry = batch({"-n", "--to", "3", "--into", "out", "lib"});
  EXPECT_EQ(dry.err, inTheWay);
  EXPECT_EQ(dry.out, "lib/b.wth: would convert to out/b.wth\n"
                     "2 files: 1 would be converted, 0 would be copied (already in layout 3), 1 would not be "
                     "converted\n");
  EXPECT_EQ(dry.status, 1);
  const RunResult real = batch({"--to", "3", "--into", "out", "lib"});
  EXPECT_EQ(real.err, inTheWay);
  EXPECT_EQ(real.out, "2 files: 1 converted, 0 copied (already in layout 3), 1 not converted\n");
  EXPECT_EQ(real.status, 1);
  EXPECT_TRUE(fsys::is_symlink(at("out/a.wth")) && fsys::read_symlink(at("out/a.wth")) == "nowhere.wth");
  EXPECT_FALSE(fsys::exists(at("out/nowhere.wth")));
  EXPECT_TRUE(get("out/b.wth") == kelbarOutput(frameFile(2, bodies), 2, 3));
}

// The output folder a dry run does not make: the run would make it, or says, as the run does, why not.
TEST_F(LinuxBatch, ADryRunsOutputFolder) {
  putIn("lib/a.wth", frameFile(1, bodies));
  putIn("lib/sub/b.wth", frameFile(2, bodies));
  const RunResult fresh = batch({"-n", "--to", "3", "--into", "fresh", "lib"});
  EXPECT_EQ(fresh.out, "lib/a.wth: would convert to fresh/a.wth\nlib/sub/b.wth: would convert to fresh/sub/b.wth\n"
                       "2 files: 2 would be converted, 0 would be copied (already in layout 3), 0 would not be "
                       "converted\n");
  EXPECT_EQ(fresh.status, 0);
  EXPECT_FALSE(fsys::exists(at("fresh")));
  for (const char* into : {"fresh", "no/such/out", "lib/a.wth", "lib/a.wth/out"}) {
    const std::map<std::string, std::string> before = everything(dir.path());
    const RunResult dry = batch({"-n", "--to", "3", "--into", into, "lib"});
    EXPECT_TRUE(everything(dir.path()) == before) << into;
    EXPECT_FALSE(fsys::exists(at("fresh"))) << into;
    const RunResult real = batch({"--to", "3", "--into", into, "lib"});
    EXPECT_EQ(dry.err, real.err) << into;
    EXPECT_EQ(dry.status, real.status) << into;
    fsys::remove_all(at("fresh"));
  }
}

}  // namespace
}  // namespace kelbar::testing
