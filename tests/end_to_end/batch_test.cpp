// kelbar-batch on folders: every output byte for byte what kelbar writes, what a run says of each
// file, outputs that exist left alone, interrupts and a full disk that leave no temporary file.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <map>
#include <cstring>
#include <filesystem>
#include <thread>

#include "end_to_end/batch_fixture.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

TEST_F(LinuxBatch, EveryPairAndTheCopyGiveKelbarsBytes) {
  for (int from = 1; from <= 4; ++from) putIn("in/L" + std::to_string(from) + ".wth", frameFile(from, bodies));
  for (int to = 1; to <= 4; ++to) {
    const std::string out = "out" + std::to_string(to);
    const RunResult r = batch({"--to", std::to_string(to), "--into", out, "in"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, "4 files: 3 converted, 1 copied (already in layout " + std::to_string(to) + "), 0 not converted\n");
    const auto written = tree(out);
    ASSERT_EQ(written.size(), 4u) << to;
    for (int from = 1; from <= 4; ++from) {
      const std::string name = std::string("L").append(std::to_string(from)).append(".wth");
      const std::string expected = from == to ? frameFile(from, bodies) : kelbarOutput(frameFile(from, bodies), from, to);
      EXPECT_TRUE(written.at(name) == expected) << from << " to " << to;
    }
  }
}

// A station library as users have them: the four layouts, DOS and Unix names, subfolders, a file
// cut short, a text file, a file that is no weather file by name, an output already converted and
// a partial one; then the same command again.
TEST_F(LinuxBatch, AMixedFolderAndTheSameCommandAgain) {
  const std::string damaged = frameFile(1, bodies).substr(0, 100000);
  putIn("lib/EUGENE.WTH", frameFile(1, bodies));
  putIn("lib/north/medford.wth", frameFile(2, bodies));
  putIn("lib/north/Salem.Wth", frameFile(3, bodies));
  putIn("lib/south/deep/BEND.WTH", frameFile(4, bodies));
  putIn("lib/south/cut.wth", damaged);
  putIn("lib/notes.wth", "station notes\n");
  putIn("lib/readme.txt", "not taken\n");
  putIn("lib/done.wth", frameFile(2, bodies));
  putIn("lib/partial.wth", frameFile(2, bodies));
  putIn("out/done.wth", kelbarOutput(frameFile(2, bodies), 2, 3));
  putIn("out/partial.wth", kelbarOutput(frameFile(2, bodies), 2, 3).substr(0, 50000));

  RunResult r = batch({"--to", "3", "--into", "out", "--report", "report.csv", "lib"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "lib/notes.wth: matches no layout: its first bytes are 73 74 61 74\n"
            "lib/partial.wth: not converted: out/partial.wth is in the way: it is not whole (it starts as layout 3 "
            "(Microsoft), and record 8 fails there: end of file)\n"
            "lib/south/cut.wth: not whole: it starts as layout 1 (Liant/RM), and record 17 fails there: end of file\n");
  EXPECT_EQ(r.out, "8 files: 3 converted, 1 copied (already in layout 3), 1 already there, 3 not converted\n");
  const auto out = tree("out");
  const std::vector<std::string> names = [&] {
    std::vector<std::string> n;
    for (const auto& [name, bytes] : out) n.push_back(name);
    return n;
  }();
  EXPECT_EQ(names, (std::vector<std::string>{"EUGENE.WTH", "done.wth", "north/Salem.Wth", "north/medford.wth",
                                             "partial.wth", "south/deep/BEND.WTH"}));
  EXPECT_TRUE(out.at("EUGENE.WTH") == frameFile(3, bodies));
  EXPECT_TRUE(out.at("north/medford.wth") == kelbarOutput(frameFile(2, bodies), 2, 3));
  EXPECT_TRUE(out.at("north/Salem.Wth") == frameFile(3, bodies));
  EXPECT_TRUE(out.at("south/deep/BEND.WTH") == kelbarOutput(frameFile(4, bodies), 4, 3));
  EXPECT_EQ(out.at("partial.wth").size(), 50000u) << "an output in the way is never touched";

  const std::string csv = get("report.csv");
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF" "File,Input layout,Verdict,Details,Output file,Weather name,Year,"
                              "Latitude,Longitude,Time zone,File type\r\n"));
  EXPECT_NE(csv.find("\r\nlib/EUGENE.WTH,1 Liant/RM,Converted,\"Converted as out/EUGENE.WTH \xC2\xB7 checked: layout 3, "
                     "all 24 records complete.\",out/EUGENE.WTH,TEST SITE 01,1987,37.77,122.22,8,"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\nlib/north/Salem.Wth,3 Microsoft,Already in layout 3,It is already in layout 3 (Microsoft): "
                     "copied unchanged.,out/north/Salem.Wth,"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\nlib/south/cut.wth,,Damaged,\"It starts as layout 1 (Liant/RM), but record 17 is cut short"),
            std::string::npos)
      << csv;
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 9);

  // Again: what was converted is there; the problems are the same, and nothing else is written.
  fsys::remove(at("out/partial.wth"));
  r = batch({"--to", "3", "--into", "out", "lib"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "8 files: 1 converted, 0 copied (already in layout 3), 5 already there, 2 not converted\n");
  EXPECT_TRUE(tree("out").at("partial.wth") == kelbarOutput(frameFile(2, bodies), 2, 3));
  EXPECT_EQ(tree("out").size(), 6u);
}

// Files named directly go into the folder by their last name; two that would share one are not
// both converted. The output folder inside a walked folder is never walked.
TEST_F(LinuxBatch, FilesNamedDirectlyAndAClash) {
  putIn("a/X.WTH", frameFile(1, bodies));
  putIn("b/X.WTH", frameFile(2, bodies));
  putIn("c/anything.dat", frameFile(4, bodies));
  putIn("c/out/old.wth", frameFile(3, bodies));
  RunResult r = batch({"--to", "3", "--into", "c/out", "b/X.WTH", "a/X.WTH", "c/anything.dat", "c"});
  EXPECT_EQ(r.err, "c: no file in this folder has a name ending in .wth\n"
                   "b/X.WTH: not converted: its output X.WTH is that of a/X.WTH\n");
  EXPECT_EQ(r.out, "3 files: 2 converted, 0 copied (already in layout 3), 1 not converted\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(get("c/out/X.WTH") == frameFile(3, bodies)) << "the first in path order";
  EXPECT_TRUE(get("c/out/anything.dat") == kelbarOutput(frameFile(4, bodies), 4, 3));
  EXPECT_EQ(tree("c/out").size(), 3u) << "c/out/old.wth is not converted into c/out/out";
}

// Outputs whose names Windows takes for devices are written, with kelbar's bytes, and named on
// standard error and in the report: the folder is for QEB-2 on Windows. A file not converted (the
// input not whole, or its output name in the way) has no output to name; a second run that finds the output names it again.
TEST_F(LinuxBatch, OutputsNamedAsWindowsDevices) {
  putIn("in/aux.wth", frameFile(4, bodies));
  putIn("in/a.wth", frameFile(1, bodies));
  putIn("in/sub/Con.WTH", frameFile(3, bodies));
  putIn("in/lpt1 .Wth", frameFile(2, bodies));
  putIn("in/nul.wth", frameFile(1, bodies).substr(0, 100));
  putIn("in/prn.wth", frameFile(1, bodies));
  putIn("out/prn.wth", "in the way");
  RunResult r = batch({"--to", "3", "--into", "out", "--report", "report.csv", "in"});
  EXPECT_EQ(r.err,
            "out/aux.wth: Windows takes this name for a device: rename it before use\n"
            "out/lpt1 .Wth: Windows takes this name for a device: rename it before use\n"
            "in/nul.wth: not whole: it starts as layout 1 (Liant/RM), and record 1 fails there: end of file\n"
            "in/prn.wth: not converted: out/prn.wth is in the way: it matches no layout: its first bytes are 69 6E 20 74\n"
            "out/sub/Con.WTH: Windows takes this name for a device: rename it before use\n");
  EXPECT_EQ(r.out, "6 files: 3 converted, 1 copied (already in layout 3), 2 not converted, 3 named as Windows devices\n");
  EXPECT_EQ(r.status, 1);
  const auto out = tree("out");
  EXPECT_EQ(out.size(), 5u);
  EXPECT_TRUE(out.at("aux.wth") == kelbarOutput(frameFile(4, bodies), 4, 3));
  EXPECT_TRUE(out.at("lpt1 .Wth") == kelbarOutput(frameFile(2, bodies), 2, 3));
  EXPECT_TRUE(out.at("sub/Con.WTH") == frameFile(3, bodies));
  const std::string csv = get("report.csv");
  EXPECT_NE(csv.find("\r\nin/aux.wth,4 Lahey,Converted,\"Converted as out/aux.wth \xC2\xB7 checked: layout 3, all 24 records "
                     "complete. out/aux.wth: Windows takes this name for a device: rename it before use.\",out/aux.wth,"),
            std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\nin/a.wth,1 Liant/RM,Converted,\"Converted as out/a.wth \xC2\xB7 checked: layout 3, all 24 records "
                     "complete.\",out/a.wth,"),
            std::string::npos)
      << csv;

  r = batch({"--to", "3", "--into", "out", "in/aux.wth"});
  EXPECT_EQ(r.err, "out/aux.wth: Windows takes this name for a device: rename it before use\n");
  EXPECT_EQ(r.out, "1 file: 0 converted, 0 copied (already in layout 3), 1 already there, 0 not converted, 1 named as "
                   "a Windows device\n");
  EXPECT_EQ(r.status, 0);
}

TEST_F(LinuxBatch, FilesFromAListWithNulNames) {
  const std::string odd = "new\nline \x1b[2J.wth";
  putIn("in/" + odd, frameFile(1, bodies));
  putIn("in/cut.wth", frameFile(1, bodies).substr(0, 5));
  putIn("in/plain.wth", frameFile(4, bodies));
  RunOptions options;
  options.input = std::string("in/") + odd + '\0' + "in/cut.wth" + '\0' + "in/plain.wth" + '\0';
  RunResult r = batch({"--to", "2", "--into", "out", "--files-from", "-", "-0"}, options);
  EXPECT_EQ(r.err, "in/cut.wth: not whole: it starts as layout 1 (Liant/RM), and record 1 fails there: end of file\n");
  EXPECT_EQ(r.out, "3 files: 2 converted, 0 copied (already in layout 2), 1 not converted\n");
  EXPECT_TRUE(get("out/" + odd) == frameFile(2, bodies));

  // One name a line; a CR before the line end is a list written on Windows.
  put("list.txt", "in/cut.wth\r\n\nin/plain.wth\n");
  r = batch({"--to", "2", "--into", "out", "--quiet", "--files-from", "list.txt"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "in/cut.wth: not whole: it starts as layout 1 (Liant/RM), and record 1 fails there: end of file\n");
  // A name that no file has, escaped as kelbar-inspect escapes it.
  r = batch({"--to", "2", "--into", "out", "in/plain.wth", "gone\x1b.wth"});
  EXPECT_EQ(r.err, "gone\\x1B.wth: the file or its directory does not exist\n");
  EXPECT_EQ(r.out, "1 file: 0 converted, 0 copied (already in layout 2), 1 already there, 0 not converted\n");
  EXPECT_EQ(r.status, 1);
}

// A list of names ended by NUL bytes, read by lines, is one name that the system would open up to
// its first NUL and that would be named after its last part: one station under another's name.
TEST_F(LinuxBatch, AListByLinesHoldingANulByteIsRefused) {
  const std::vector<Body> other = makeBodies(24, 9);
  putIn("in/x/eugene.wth", frameFile(1, bodies));
  putIn("in/y/salem.wth", frameFile(1, other));
  put("nul-list", std::string("in/x/eugene.wth") + '\0' + "in/y/salem.wth" + '\0');
  const std::string refused = "kelbar-batch: -: a name in the list holds a NUL byte: give -0 for a list ended by NUL bytes\n";
  for (const std::vector<std::string>& extra : {std::vector<std::string>{}, {"--dry-run"}, {"--report", "r.csv"}}) {
    RunOptions options;
    options.input = get("nul-list");
    std::vector<std::string> args{"--to", "3", "--into", "out", "--files-from", "-"};
    args.insert(args.end(), extra.begin(), extra.end());
    const RunResult r = batch(args, options);
    EXPECT_EQ(r.status, 2) << extra.size();
    EXPECT_EQ(r.err, refused);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(fsys::exists(at("out")));
    EXPECT_FALSE(fsys::exists(at("r.csv")));
  }
  // A list in a file, and a NUL inside a list of lines.
  put("mixed.txt", std::string("in/x/eugene.wth\nin/y/sa") + '\0' + "lem.wth\n");
  RunResult r = batch({"--to", "3", "--into", "out", "--files-from", "mixed.txt"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kelbar-batch: mixed.txt: a name in the list holds a NUL byte: give -0 for a list ended by NUL bytes\n");
  EXPECT_FALSE(fsys::exists(at("out")));
  // With -0 the same list is two names, each its own station.
  r = batch({"--to", "3", "--into", "out", "--files-from", "nul-list", "-0"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(get("out/eugene.wth") == kelbarOutput(frameFile(1, bodies), 1, 3));
  EXPECT_TRUE(get("out/salem.wth") == kelbarOutput(frameFile(1, other), 1, 3));
}

// Odd bytes that a name may hold reach the file they name, from a list and from a folder: a leading
// dash, a backslash, a CR inside, a trailing blank, invalid UTF-8, a name of a single dot-free word.
TEST_F(LinuxBatch, OddBytesInNamesFromListsAndFolders) {
  const std::vector<std::string> names{"-n.wth", "back\\slash.wth", "c\rr.wth", "blank .wth", "\xff\xfe.wth", "x.WTH"};
  std::string list;
  for (std::size_t k = 0; k < names.size(); ++k) {
    putIn("in/" + names[k], frameFile(1 + static_cast<int>(k % 4), makeBodies(24, static_cast<int>(20 + k))));
    list += "in/" + names[k] + '\0';
  }
  put("list0", list);
  RunResult r = batch({"--to", "3", "--into", "listed", "--quiet", "--files-from", "list0", "-0"});
  EXPECT_EQ(r.status, 0) << r.err;
  r = batch({"--to", "3", "--into", "walked", "--quiet", "in"});
  EXPECT_EQ(r.status, 0) << r.err;
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string expected = kelbarOutput(get("in/" + names[k]), 1 + static_cast<int>(k % 4), 3);
    EXPECT_TRUE(get("listed/" + names[k]) == expected) << k;
    EXPECT_TRUE(get("walked/" + names[k]) == expected) << k;
  }
  EXPECT_EQ(tree("listed").size(), names.size());
  EXPECT_EQ(tree("walked").size(), names.size());
}

TEST_F(LinuxBatch, UsageErrorsAndHelp) {
  putIn("in/a.wth", frameFile(1, bodies));
  struct Row {
    std::vector<std::string> args;
    std::string first;
  };
  const Row rows[] = {
      {{}, "kelbar-batch: --to N is required\n"},
      {{"--to", "5", "--into", "out", "in"}, "kelbar-batch: --to takes a layout from 1 to 4, not 5\n"},
      {{"--to", "3", "in"}, "kelbar-batch: --into DIR is required\n"},
      {{"--to=3", "--into=out"}, "kelbar-batch: no PATH to convert\n"},
      {{"--to", "3", "--into", "out", "--jobs", "0", "in"}, "kelbar-batch: --jobs takes a number of at least 1, not 0\n"},
      {{"--to", "3", "--into", "out", "-0", "in"}, "kelbar-batch: -0 goes with --files-from\n"},
      {{"--to", "3", "--into", "out", "--fast", "in"}, "kelbar-batch: unknown option --fast\n"},
      {{"--to", "3", "--into"}, "kelbar-batch: --into needs a value\n"},
  };
  const RunResult help = batch({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(help.out.starts_with("usage: kelbar-batch --to N --into DIR")) << help.out;
  for (const Row& row : rows) {
    const RunResult r = batch(row.args);
    EXPECT_EQ(r.status, 2) << row.first;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, row.first + help.out) << row.first;
  }
  EXPECT_FALSE(fileExists(at("out")));
  // The output folder's parent must exist.
  const RunResult r = batch({"--to", "3", "--into", "no/such/out", "in"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "kelbar-batch: no/such/out: the output folder could not be made: No such file or directory (no does not "
            "exist)\n");
}

// An interrupt while the second file's output is being written: strace stops the run at its write
// to that temporary file (the run's third: the first is the output folder's test). The first output
// stays whole, no temporary file is left, and the run ends by the signal. The second output (and the
// third, which the job may reach before the signal is acted on) is then absent or whole, never partial.
TEST_F(LinuxBatch, InterruptRemovesTheTemporaryFileAndKeepsFinishedOutputs) {
  if (stracePath().empty()) GTEST_SKIP() << "needs strace";
  const NamedTemporaries named;
  putIn("in/f1.wth", frameFile(1, bodies));
  putIn("in/f2.wth", frameFile(2, bodies));
  putIn("in/f3.wth", frameFile(4, bodies));
  letFilesAge();  // the first output is named before the second is written
  int removed = 0;
  for (const int signal : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM}) {
    fsys::remove_all(at("out"));
    const int err = ::open(at("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = startBatch(dir.path(), {"--to", "3", "--into", "out", "--jobs", "1", "--quiet", "in"},
                                 {stracePath(), "-D", "-f", "-qq", "-o", "/dev/null", "-P",
                                  at("out/" + temporaryName("{pid}", 2)), "-e", "trace=write", "-e",
                                  "inject=write:signal=SIGSTOP"},
                                 err);
    ::close(err);
    ASSERT_TRUE(waitStopped(pid, 10)) << "the run did not stop at the second file's write";
    std::vector<std::string> held;
    for (const auto& e : fsys::directory_iterator(at("out"))) held.push_back(e.path().filename().string());
    std::sort(held.begin(), held.end());
    ASSERT_EQ(held.size(), 2u);
    EXPECT_TRUE(isTemporaryName(held[0])) << held[0];
    EXPECT_EQ(held[1], "f1.wth");
    ::kill(pid, signal);
    const int status = continueUntilEnd(pid, 20);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    const auto left = tree("out");
    EXPECT_TRUE(left.count("f1.wth") && left.at("f1.wth") == frameFile(3, bodies));
    EXPECT_TRUE(!left.count("f2.wth") || left.at("f2.wth") == frameFile(3, bodies)) << "never a partial output";
    EXPECT_TRUE(!left.count("f3.wth") || left.at("f3.wth") == kelbarOutput(frameFile(4, bodies), 4, 3));
    for (const auto& e : fsys::directory_iterator(at("out")))
      EXPECT_FALSE(isTemporaryName(e.path().filename().string())) << "left: " << e.path();
    removed += left.count("f2.wth") == 0 ? 1 : 0;
    // strace may say on the same stream that a thread of the stopped process slipped its hold.
    std::string said = get("err");
    for (std::size_t at; (at = said.find(stracePath() + ": ")) != std::string::npos;)
      said.erase(at, said.find('\n', at) + 1 - at);
    EXPECT_EQ(said, "");
  }
  EXPECT_GT(removed, 0) << "the temporary file was never the one removed";
}

// Under nohup: a SIGHUP that arrives while a file is written changes nothing, and the run completes.
TEST_F(LinuxBatch, ASignalIgnoredAtTheStartStaysIgnored) {
  if (stracePath().empty()) GTEST_SKIP() << "needs strace";
  const NamedTemporaries named;
  putIn("in/f1.wth", frameFile(1, bodies));
  putIn("in/f2.wth", frameFile(2, bodies));
  const int err = ::open(at("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t pid = startBatch(dir.path(), {"--to", "3", "--into", "out", "--jobs", "1", "--quiet", "in"},
                               {stracePath(), "-D", "-f", "-qq", "-o", "/dev/null", "-P",
                                at("out/" + temporaryName("{pid}", 1)), "-e", "trace=write", "-e",
                                "inject=write:signal=SIGSTOP"},
                               err, SIGHUP);
  ::close(err);
  ASSERT_TRUE(waitStopped(pid, 10)) << "the run did not stop at the first file's write";
  ::kill(pid, SIGHUP);
  const int status = continueUntilEnd(pid, 20);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(get("out/f1.wth") == frameFile(3, bodies) && get("out/f2.wth") == frameFile(3, bodies));
}

// A killed run leaves its temporary files: the next run removes, from each output folder, every one
// that no run holds, whatever machine and process its name gives (a process gone, one that runs
// another program, another machine, a kelbar-batch still running, held here reading its list of
// names, that does not hold the file), and says how many. One that a process holds locked, as a
// run holds its own, stays.
TEST_F(LinuxBatch, TemporaryFilesOfKilledRunsRemoved) {
  putIn("in/a.wth", frameFile(1, bodies));
  putIn("in/sub/b.wth", frameFile(2, bodies));
  int feed = -1;
  std::vector<std::string> all;
  const pid_t running = startFedByPipe(all, KELBAR_BATCH_BINARY, {"--to", "3", "--into", "held", "--files-from", "-"},
                                       dir.path(), feed);
  ASSERT_GT(running, 0);
  // Until it runs the program (the bound only stops a test that hangs).
  const std::string comm = "/proc/" + std::to_string(running) + "/comm";
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       std::chrono::steady_clock::now() < deadline && !readFile(comm).starts_with("kelbar-batch");)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));

  const std::string gone = "99999999";  // above any pid_max: no process has it
  const std::string deadHere = temporaryName(gone, 0), deadBelow = temporaryName(gone, 7),
                    otherProgram = temporaryName(std::to_string(::getpid()), 0),
                    stillRunning = temporaryName(std::to_string(running), 0), locked = temporaryName(gone, 2);
  std::string otherMachine = temporaryName(gone, 1);
  otherMachine[8] = otherMachine[8] == '0' ? '1' : '0';  // the first digit of the host's mark
  for (const std::string& name : {deadHere, otherProgram, otherMachine, stillRunning, locked}) putIn("out/" + name, "left");
  putIn("out/sub/" + deadBelow, "left");
  const int lock = ::open(at("out/" + locked).c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(lock >= 0 && ::flock(lock, LOCK_EX) == 0);
  const RunResult r = batch({"--to", "3", "--into", "out", "in"});
  ::close(feed);  // the held run reads an empty list and ends
  bool timedOut = false;
  waitBounded(running, 60, timedOut);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(r.err, "");
  ::close(lock);
  EXPECT_EQ(r.out, "2 files: 2 converted, 0 copied (already in layout 3), 0 not converted; 5 temporary files of killed "
                   "runs removed\n");
  EXPECT_EQ(r.status, 0);
  std::vector<std::string> left;
  for (const auto& [name, bytes] : tree("out")) left.push_back(name);
  std::vector<std::string> expected{locked, "a.wth", "sub/b.wth"};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(left, expected);
}

// A full file system (a small tmpfs): the file that did not fit is reported with the system's
// reason and leaves nothing; no further file is started; the run can be made again once there is
// room, and converts only what is missing.
TEST_F(LinuxBatch, FullDiskStopsStartingFiles) {
  if (!canSwitchUser()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  for (int k = 1; k <= 6; ++k) putIn("in/f" + std::to_string(k) + ".wth", frameFile(1 + k % 4, makeBodies(24, k)));
  fsys::create_directory(at("out"));
  if (::mount("tmpfs", at("out").c_str(), "tmpfs", 0, "size=500k") != 0)
    GTEST_SKIP() << "this machine refuses to mount a tmpfs: " << std::strerror(errno);
  RunResult r = batch({"--to", "3", "--into", "out", "--jobs", "1", "in"});
  const auto full = tree("out");
  ::umount2(at("out").c_str(), MNT_DETACH);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "in/f4.wth: not converted: out/f4.wth could not be written: No space left on device\n"
                   "kelbar-batch: the disk is full: 2 files were not started; make room, then run the same command "
                   "again\n");
  EXPECT_EQ(r.out, "6 files: 2 converted, 1 copied (already in layout 3), 1 not converted, 2 not started\n");
  ASSERT_EQ(full.size(), 3u) << "no temporary file is left";
  for (int k = 1; k <= 3; ++k) {
    const std::string name = std::string("f") + std::to_string(k) + ".wth";
    EXPECT_TRUE(full.at(name) == frameFile(3, makeBodies(24, k))) << name;
  }
}

// A report that fills its disk (a file size limit, which the outputs, all there already, never
// meet) at the fourth file's row: the run stops there, as at a full disk, the files after it not
// started and said so with the system's reason; the same command, once the report has room, converts
// them. Before it, a dry run writes the report's rows of the same files, to tell where the limit goes.
TEST_F(LinuxBatch, AReportThatFillsItsDiskStopsTheRun) {
  for (int k = 1; k <= 10; ++k) {
    const std::string name = std::string("f").append(k < 10 ? "0" : "").append(std::to_string(k)).append(".wth");
    putIn("in/" + name, frameFile(1, makeBodies(24, k)));
    if (k <= 6) putIn("out/" + name, kelbarOutput(frameFile(1, makeBodies(24, k)), 1, 3));
  }
  letFilesAge();  // each file's row as soon as it is read: none waits for its input to settle
  const RunResult dry = batch({"-n", "--to", "3", "--into", "out", "--jobs", "1", "--report", "report.csv", "in"});
  ASSERT_EQ(dry.err, "");
  const std::string whole = get("report.csv");
  std::vector<std::size_t> ends;  // of each line
  for (std::size_t at = whole.find("\r\n"); at != std::string::npos; at = whole.find("\r\n", at + 2)) ends.push_back(at + 2);
  ASSERT_EQ(ends.size(), 11u) << whole;
  const long limit = static_cast<long>(ends[3] + (ends[4] - ends[3]) / 2);  // halfway through the fourth row

  RunOptions limited;
  limited.fileSizeLimit = limit;
  RunResult r = batch({"--to", "3", "--into", "out", "--jobs", "1", "--report", "report.csv", "in"}, limited);
  EXPECT_EQ(r.err, "kelbar-batch: report.csv: the report could not be written: File too large; 6 files were not "
                   "started; run the same command again once it can be written\n");
  EXPECT_EQ(r.out, "10 files: 0 converted, 0 copied (already in layout 3), 4 already there, 0 not converted, 6 not "
                   "started\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(get("report.csv") == whole.substr(0, static_cast<std::size_t>(limit))) << "every row up to the limit";
  EXPECT_EQ(tree("out").size(), 6u) << "no file converted after the row that failed, no temporary file left";

  r = batch({"--to", "3", "--into", "out", "--jobs", "1", "--report", "report.csv", "in"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "10 files: 4 converted, 0 copied (already in layout 3), 6 already there, 0 not converted\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(tree("out").size(), 10u);
  const std::string csv = get("report.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 11);
  EXPECT_TRUE(csv.substr(0, ends[6]) == whole.substr(0, ends[6])) << "the rows of the outputs already there";
}

// An interrupt writes the row of every output the run made, in the files' order, also those of
// files done after one still in progress and that of an output named as the signal comes. strace
// holds the job that reads a.wth for four seconds, while the other converts b.wth and c.wth, and
// holds that one for two seconds as its rename to c.wth returns (the name as the run gives it: strace
// compares a name with the -P names as it stands); the signal comes then. However late
// a busy machine lets it come, each output the run leaves has its row, and no other file has one.
TEST_F(LinuxBatch, AnInterruptLeavesARowForEveryOutput) {
  if (stracePath().empty()) GTEST_SKIP() << "needs strace";
  for (const char* name : {"a", "b", "c", "d"}) putIn("in/" + std::string(name) + ".wth", frameFile(1, bodies));
  const std::string converted = kelbarOutput(frameFile(1, bodies), 1, 3);
  const int err = ::open(at("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t pid = startBatch(dir.path(), {"--to", "3", "--into", "out", "--jobs", "2", "--quiet", "--report", "report.csv", "in"},
                               {stracePath(), "-D", "-f", "-qq", "-o", "/dev/null", "-P", at("in/a.wth"), "-P",
                                "out/c.wth", "-e", "trace=read,renameat2", "-e", "inject=read:delay_enter=4s:when=1",
                                "-e", "inject=renameat2:delay_exit=2s"},
                               err);
  ::close(err);
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       std::chrono::steady_clock::now() < deadline && !fileExists(at("out/c.wth"));)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fileExists(at("out/c.wth"))) << "the run did not name c.wth";
  ::kill(pid, SIGTERM);
  bool timedOut = false;
  const int status = waitBounded(pid, 60, timedOut);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(status, 128 + SIGTERM);
  const auto out = tree("out");
  EXPECT_TRUE(out.count("b.wth") && out.count("c.wth")) << "the outputs made before the signal";
  std::string rows;
  for (const auto& [name, bytes] : out) {
    EXPECT_TRUE(bytes == converted) << name;
    rows += "in/" + name + ",1 Liant/RM,Converted,\"Converted as out/" + name;
  }
  // Each row whole, after the header.
  const std::string csv = get("report.csv");
  std::string shown;
  for (std::size_t start = csv.find("\r\n") + 2, end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2)
    shown += csv.substr(start, csv.find(" \xC2\xB7", start) - start);
  EXPECT_TRUE(csv.starts_with("\xEF\xBB\xBF" "File,") && csv.ends_with("\r\n")) << csv;
  EXPECT_EQ(shown, rows) << csv;
}

// Standard output on a full device: the run that cannot say what it did, or what it would do, ends
// with status 1 and says so on standard error; with --quiet it has nothing to say there.
TEST_F(LinuxBatch, StandardOutputOnAFullDevice) {
  putIn("in/a.wth", frameFile(1, bodies));
  struct Row {
    std::vector<std::string> args;
    std::string err;
    int status;
  };
  const Row rows[] = {
      {{"-n", "--to", "3", "--into", "out", "in"}, "kelbar-batch: could not write what the run would do\n", 1},
      {{"--quiet", "--to", "3", "--into", "out", "in"}, "", 0},
      {{"--to", "3", "--into", "out2", "in"}, "kelbar-batch: could not write the summary\n", 1},
  };
  RunOptions full;
  full.outputPath = "/dev/full";
  for (const Row& row : rows) {
    const RunResult r = batch(row.args, full);
    EXPECT_EQ(r.err, row.err) << row.args[0];
    EXPECT_EQ(r.status, row.status) << row.args[0];
  }
  EXPECT_TRUE(get("out/a.wth") == kelbarOutput(frameFile(1, bodies), 1, 3));
  EXPECT_TRUE(get("out2/a.wth") == get("out/a.wth")) << "converted all the same";
}

// A folder named with a slash at its end: its files are shown with one slash, in the messages and in
// the report, by the dry run and by the run.
TEST_F(LinuxBatch, AFolderNamedWithASlashAtItsEnd) {
  putIn("in/a.wth", frameFile(1, bodies));
  putIn("in/sub/n.wth", "station notes\n");
  const std::string refused = "in/sub/n.wth: matches no layout: its first bytes are 73 74 61 74\n";
  RunResult r = batch({"-n", "--to", "3", "--into", "out", "in/"});
  EXPECT_EQ(r.err, refused);
  EXPECT_TRUE(r.out.starts_with("in/a.wth: would convert to out/a.wth\n")) << r.out;
  r = batch({"--to", "3", "--into", "out", "--report", "report.csv", "in/"});
  EXPECT_EQ(r.err, refused);
  const std::string csv = get("report.csv");
  EXPECT_NE(csv.find("\r\nin/a.wth,1 Liant/RM,Converted,\"Converted as out/a.wth "), std::string::npos) << csv;
  EXPECT_NE(csv.find("\r\nin/sub/n.wth,,Not a weather file,"), std::string::npos) << csv;
}

// What a run shows on a terminal as its standard error.
std::string shownOnATerminal(const std::string& folder, const std::vector<std::string>& args) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return "no terminal";
  const int terminal = ::open(::ptsname(master), O_RDWR | O_NOCTTY);
  const pid_t pid = startBatch(folder, args, {}, terminal);
  ::close(terminal);
  std::string shown;
  char buffer[4096];
  for (ssize_t n; (n = ::read(master, buffer, sizeof buffer)) > 0;) shown.append(buffer, static_cast<std::size_t>(n));
  ::close(master);
  ::waitpid(pid, nullptr, 0);
  return shown;
}

// The progress line is drawn on a terminal only, steps aside for each problem, and is erased at
// the end; --quiet draws none.
TEST_F(LinuxBatch, ProgressLineOnlyOnATerminal) {
  for (int k = 1; k <= 3; ++k) putIn("in/f" + std::to_string(k) + ".wth", frameFile(k, bodies));
  const std::string shown = shownOnATerminal(dir.path(), {"--to", "3", "--into", "out", "in"});
  const std::string first = "0 of 3 files \xC2\xB7 0:00";
  EXPECT_TRUE(shown.starts_with("\r" + first)) << shown;
  // Erased at the end: blanks over the last line, between two carriage returns.
  ASSERT_TRUE(shown.size() > first.size() + 2 && shown.ends_with(" \r")) << shown;
  const std::size_t blanks = shown.rfind('\r', shown.size() - 2) + 1;
  EXPECT_GE(shown.size() - 1 - blanks, first.size());
  EXPECT_EQ(shown.substr(blanks, shown.size() - 1 - blanks).find_first_not_of(' '), std::string::npos) << shown;

  // A problem line comes after the progress line is erased, never on top of it.
  putIn("in/cut.wth", frameFile(1, bodies).substr(0, 10));
  fsys::remove_all(at("out"));
  const std::string problem = shownOnATerminal(dir.path(), {"--to", "3", "--into", "out", "in"});
  const std::size_t line = problem.find("in/cut.wth: not whole");
  ASSERT_NE(line, std::string::npos) << problem;
  const std::string before = problem.substr(0, line);
  const std::size_t erase = before.find_last_not_of(' ', before.size() - 2);
  EXPECT_TRUE(before.ends_with(" \r") && erase != std::string::npos && before[erase] == '\r' &&
              before.size() - 2 - erase >= first.size())
      << "erased first: " << problem;
  fsys::remove_all(at("out"));
  EXPECT_EQ(shownOnATerminal(dir.path(), {"--to", "3", "--into", "out", "--quiet", "in"}),
            "in/cut.wth: not whole: it starts as layout 1 (Liant/RM), and record 1 fails there: end of file\r\n")
      << "only the problem, the terminal's line end";

  // Not on a terminal: no progress line, and the problem ends as a text line does.
  fsys::remove_all(at("out"));
  const RunResult r = batch({"--to", "3", "--into", "out", "in"});
  EXPECT_EQ(r.err, "in/cut.wth: not whole: it starts as layout 1 (Liant/RM), and record 1 fails there: end of file\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace kelbar::testing
