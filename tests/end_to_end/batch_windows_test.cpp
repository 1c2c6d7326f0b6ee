// kelbar-batch.exe under Wine: a folder of every layout converted into every layout with the bytes
// kelbar.exe writes, names kept as they are (letter case, subfolders, names in any script), device
// names in a folder or on the command line taken as files (their outputs named as Windows takes
// them), a second run that finds its outputs, a killed run's temporary files removed by the next,
// and messages with CR LF line ends.
#include <fcntl.h>
#include <poll.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <filesystem>
#include <thread>

#include "end_to_end/batch_fixture.h"
#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

class WindowsBatch : public EndToEnd {
 protected:
  RunResult batch(const std::vector<std::string>& arguments, RunOptions options = {}) {
    options.directory = dir.path();
    return runProgram(KELBAR_BATCH_BINARY, arguments, options);
  }
  // What kelbar.exe writes for the file (from a copy of it under a name that is no device's).
  std::string kelbarOutput(const std::string& name, int from, int to) {
    put("reference-in.wth", get(name));
    fsys::remove(at("reference-out.wth"));
    const RunResult r = kelbar({std::to_string(from), "reference-in.wth", std::to_string(to), "reference-out.wth"});
    EXPECT_EQ(r.status, 0) << name << " to " << to << "\n" << r.out << r.err;
    const std::string bytes = get("reference-out.wth");
    fsys::remove(at("reference-in.wth"));
    fsys::remove(at("reference-out.wth"));
    return bytes;
  }
  // Every file below the folder, by its path relative to it with / between its parts.
  std::vector<std::string> filesBelow(const std::string& folder) const {
    std::vector<std::string> files;
    for (const auto& e : fsys::recursive_directory_iterator(at(folder)))
      if (e.is_regular_file()) files.push_back(fsys::relative(e.path(), at(folder)).generic_string());
    std::sort(files.begin(), files.end());
    return files;
  }
  std::string u8(const char8_t* text) const { return std::string(reinterpret_cast<const char*>(text)); }
  // The lines that name outputs of the folder whose names Windows takes for devices.
  static std::string deviceLines(const std::string& folder, const std::vector<std::string>& names) {
    std::string lines;
    for (const std::string& name : names)
      lines += folder + "\\" + name + ": Windows takes this name for a device: rename it before use\r\n";
    return lines;
  }
};

// The inputs of the folder: name below data, layout, seed of its records.
struct Input {
  std::string name;
  int layout;
  std::uint32_t seed;
};

TEST_F(WindowsBatch, FolderOfEveryLayoutIntoEveryLayoutThenAgain) {
  const std::string zurich = u8(u8"Z\u00fcrich 1987.wth");
  const Input inputs[] = {{"one.wth", 1, 11}, {"TWO.WTH", 2, 12}, {"sub/three.wth", 3, 13}, {"sub/Four.Wth", 4, 14},
                          {"aux.wth", 2, 15},  {"sub/COM1.wth", 3, 16}, {"sub/" + zurich, 4, 17}};
  fsys::create_directories(at("data/sub"));
  for (const Input& in : inputs) put("data/" + in.name, frameFile(in.layout, makeBodies(24, in.seed)));
  put("data/damaged.wth", frameFile(1, makeBodies(24, 18)).substr(0, 60000));
  put("data/notes.txt", "not a weather file, and not named like one");
  put("data/sub/bad.WTH", "neither whole nor a weather file at all");

  std::vector<std::string> expectedNames;
  for (const Input& in : inputs) expectedNames.push_back(in.name);
  std::sort(expectedNames.begin(), expectedNames.end());
  const std::string damaged =
      "data\\damaged.wth: not whole: it starts as layout 1 (Liant/RM), and record 10 fails there: end of file\r\n";
  // The reason kelbar-inspect.exe gives, in its words.
  RunOptions here;
  here.directory = dir.path();
  const RunResult inspected = runProgram(KELBAR_INSPECT_BINARY, {"data\\sub\\bad.WTH"}, here);
  const std::string badReason = inspected.out.substr(0, inspected.out.find("\r\n") + 2);
  ASSERT_TRUE(badReason.starts_with("data\\sub\\bad.WTH: ")) << inspected.out;
  const std::string layoutNames[] = {"layout 1 (Liant/RM)", "layout 2 (Microway)", "layout 3 (Microsoft)",
                                     "layout 4 (Lahey)"};
  for (int to = 1; to <= 4; ++to) {
    const std::string out = "out" + std::to_string(to);
    const RunResult r = batch({"--to", std::to_string(to), "--into", out, "data"});
    EXPECT_EQ(r.status, 1) << to;
    // The outputs of aux.wth and COM1.wth are files, named as what Windows programs would take them for.
    const std::string device = ": Windows takes this name for a device: rename it before use\r\n";
    const std::string aux = out + "\\aux.wth" + device, com1 = out + "\\sub\\COM1.wth" + device;
    EXPECT_EQ(r.err, aux + damaged + com1 + badReason) << to;
    const auto copied = std::count_if(std::begin(inputs), std::end(inputs), [&](const Input& in) { return in.layout == to; });
    EXPECT_EQ(r.out, "9 files: " + std::to_string(7 - copied) + " converted, " + std::to_string(copied) +
                         " copied (already in layout " + std::to_string(to) + "), 2 not converted, 2 named as Windows devices\r\n")
        << to;
    EXPECT_EQ(filesBelow(out), expectedNames) << "no temporary file left, every name as it was: " << to;
    for (const Input& in : inputs)
      EXPECT_TRUE(get(out + "/" + in.name) == kelbarOutput("data/" + in.name, in.layout, to)) << in.name << " to " << to;

    // Again, with one output gone and one cut short: only the missing one is made, the cut one is
    // in the way and left as it is.
    fsys::remove(at(out + "/TWO.WTH"));
    const std::string cut = get(out + "/one.wth").substr(0, 1000);
    put(out + "/one.wth", cut);
    const RunResult again = batch({"--to", std::to_string(to), "--into", out, "data"});
    const std::string layout = "layout " + std::to_string(to);
    EXPECT_EQ(again.err, aux + damaged + "data\\one.wth: not converted: " + out +
                             "\\one.wth is in the way: it is not whole (it starts as " + layoutNames[to - 1] +
                             ", and record 1 fails there: end of file)\r\n" + com1 + badReason)
        << to;
    EXPECT_EQ(again.out, "9 files: " + std::string(to == 2 ? "0 converted, 1 copied" : "1 converted, 0 copied") +
                             " (already in " + layout + "), 5 already there, 3 not converted, 2 named as Windows devices\r\n")
        << to;
    EXPECT_EQ(again.status, 1);
    EXPECT_EQ(get(out + "/one.wth"), cut);
    EXPECT_TRUE(get(out + "/TWO.WTH") == kelbarOutput("data/TWO.WTH", 2, to)) << to;
    EXPECT_EQ(filesBelow(out), expectedNames) << to;
  }
}

// --dry-run (-n): what the run would do on standard output and the problems on standard error,
// each as the run that follows says them, in lines ended by CR LF; nothing made, not even the
// output folder, and on a second look an output cut short in the way and one already there.
TEST_F(WindowsBatch, ADryRunSaysWhatTheRunThenDoes) {
  fsys::create_directories(at("data/sub"));
  put("data/one.wth", frameFile(1, makeBodies(24, 51)));
  put("data/sub/three.wth", frameFile(3, makeBodies(24, 52)));
  put("data/aux.wth", frameFile(2, makeBodies(24, 53)));
  put("data/cut.wth", frameFile(1, makeBodies(24, 54)).substr(0, 60000));
  const RunResult dry = batch({"-n", "--to", "3", "--into", "out", "--report", "dry.csv", "data"});
  EXPECT_FALSE(fsys::exists(at("out")));
  EXPECT_EQ(dry.out,
            "data\\aux.wth: would convert to out\\aux.wth\r\n"
            "data\\one.wth: would convert to out\\one.wth\r\n"
            "data\\sub\\three.wth: would copy (already in layout 3) to out\\sub\\three.wth\r\n"
            "4 files: 2 would be converted, 1 would be copied (already in layout 3), 1 would not be converted, 1 would "
            "be named as a Windows device\r\n");
  EXPECT_TRUE(dry.err.starts_with("out\\aux.wth: Windows takes this name for a device: rename it before use\r\n"
                                  "data\\cut.wth: not whole: "))
      << dry.err;
  EXPECT_EQ(dry.status, 1);
  EXPECT_TRUE(get("dry.csv").starts_with("\xEF\xBB\xBF" "File,"));
  const RunResult real = batch({"--to", "3", "--into", "out", "data"});
  EXPECT_EQ(real.err, dry.err);
  EXPECT_EQ(real.status, dry.status);
  EXPECT_EQ(filesBelow("out"), (std::vector<std::string>{"aux.wth", "one.wth", "sub/three.wth"}));

  const std::string cut = get("out/one.wth").substr(0, 1000);
  put("out/one.wth", cut);
  fsys::remove(at("out/aux.wth"));
  const RunResult again = batch({"--dry-run", "--to", "3", "--into", "out", "data"});
  EXPECT_EQ(again.out,
            "data\\aux.wth: would convert to out\\aux.wth\r\n"
            "data\\sub\\three.wth: already there as out\\sub\\three.wth\r\n"
            "4 files: 1 would be converted, 0 would be copied (already in layout 3), 1 already there, 2 would not be "
            "converted, 1 would be named as a Windows device\r\n");
  EXPECT_EQ(filesBelow("out"), (std::vector<std::string>{"one.wth", "sub/three.wth"}));
  EXPECT_EQ(get("out/one.wth"), cut);
  const RunResult second = batch({"--to", "3", "--into", "out", "data"});
  EXPECT_EQ(second.err, again.err);
  EXPECT_EQ(second.status, again.status);
  EXPECT_NE(again.err.find("data\\one.wth: not converted: out\\one.wth is in the way: "), std::string::npos) << again.err;
}

// Names given on the command line, devices' names among them, and a pattern expanded by the
// program: each is the file of that name, and its output is named as one Windows programs take for
// a device. Two names that differ only in letter case give one
// output name on Windows: the second is not converted.
TEST_F(WindowsBatch, NamedFilesPatternsAndOutputNamesThatClash) {
  const std::vector<Body> bodies = makeBodies(24, 21);
  for (const char* name : {"aux.wth", "com1.wth", "Con.Wth", "nul.wth"}) put(name, frameFile(4, bodies));
  fsys::create_directories(at("other"));
  put("other/AUX.WTH", frameFile(1, bodies));
  const std::string report = u8(u8"r\u00e9sum\u00e9 \u03a9.csv");
  const RunResult named =
      batch({"--to", "3", "--into", "out", "--report", report, "aux.wth", "com1.wth", "Con.Wth", "other\\AUX.WTH"});
  EXPECT_EQ(named.err, deviceLines("out", {"Con.Wth", "aux.wth", "com1.wth"}) +
                           "other\\AUX.WTH: not converted: its output AUX.WTH is that of aux.wth\r\n");
  EXPECT_EQ(named.out,
            "4 files: 3 converted, 0 copied (already in layout 3), 1 not converted, 3 named as Windows devices\r\n");
  EXPECT_EQ(named.status, 1);
  EXPECT_EQ(filesBelow("out"), (std::vector<std::string>{"Con.Wth", "aux.wth", "com1.wth"}));
  // The report under its own name, a row for each file in the files' order.
  const std::string rows = get(report);
  EXPECT_TRUE(rows.starts_with("\xEF\xBB\xBF" "File,")) << rows;
  const std::size_t aux = rows.find("\r\naux.wth,4 Lahey,Converted,\"Converted as out\\aux.wth \xC2\xB7 checked: layout 3, "
                                    "all 24 records complete. out\\aux.wth: Windows takes this name for a device: rename "
                                    "it before use.\",out\\aux.wth,"),
                    other = rows.find("\r\nother\\AUX.WTH,");
  EXPECT_TRUE(aux != std::string::npos && other != std::string::npos && aux < other) << rows;
  const std::string expected = kelbarOutput("aux.wth", 4, 3);
  for (const char* name : {"aux.wth", "com1.wth", "Con.Wth"}) EXPECT_TRUE(get(std::string("out/") + name) == expected) << name;

  const RunResult pattern = batch({"--to", "1", "--into", "pattern", "*.WTH", "other\\a?x.*"});
  const std::string patternDevices = deviceLines("pattern", {"Con.Wth", "aux.wth", "com1.wth", "nul.wth"});
  EXPECT_EQ(pattern.err, patternDevices + "other\\AUX.WTH: not converted: its output AUX.WTH is that of aux.wth\r\n");
  EXPECT_EQ(pattern.out,
            "5 files: 4 converted, 0 copied (already in layout 1), 1 not converted, 4 named as Windows devices\r\n");
  EXPECT_EQ(filesBelow("pattern"), (std::vector<std::string>{"Con.Wth", "aux.wth", "com1.wth", "nul.wth"}));
  EXPECT_TRUE(get("pattern/nul.wth") == frameFile(1, bodies));
  // A pattern that matches no file is named, and the run is not a success.
  const RunResult none = batch({"--to", "1", "--into", "pattern", "*.WTH", "*.zip"});
  EXPECT_EQ(none.err, "kelbar-batch: no file matches *.zip\r\n" + patternDevices);
  EXPECT_EQ(none.out, "4 files: 0 converted, 0 copied (already in layout 1), 4 already there, 0 not converted, 4 named "
                      "as Windows devices\r\n");
  EXPECT_EQ(none.status, 1);

  // A list written on Windows, read from a pipe: CR LF line ends, names of devices among them.
  RunOptions listed;
  listed.input = "aux.wth\r\nnul.wth\r\n";
  listed.inputThroughPipe = true;
  const RunResult fromList = batch({"--to", "2", "--into", "listed", "--files-from", "-"}, listed);
  EXPECT_EQ(fromList.err, deviceLines("listed", {"aux.wth", "nul.wth"}));
  EXPECT_EQ(fromList.out,
            "2 files: 2 converted, 0 copied (already in layout 2), 0 not converted, 2 named as Windows devices\r\n");
  EXPECT_EQ(filesBelow("listed"), (std::vector<std::string>{"aux.wth", "nul.wth"}));
  EXPECT_TRUE(get("listed/aux.wth") == frameFile(2, bodies));
}

// This machine's mark in kelbar-batch's temporary names: eight hexadecimal digits of the FNV-1a
// hash of the computer's name as Windows gives it.
std::string hostMark(const std::string& folder) {
  RunOptions here;
  here.directory = folder;
  std::string name = runProgram("cmd.exe", {"/c", "echo %COMPUTERNAME%"}, here).out;
  while (!name.empty() && (name.back() == '\n' || name.back() == '\r' || name.back() == ' ')) name.pop_back();
  EXPECT_FALSE(name.empty() || name.find('%') != std::string::npos) << name;
  std::uint32_t h = 2166136261u;
  for (const char c : name) h = (h ^ static_cast<unsigned char>(c)) * 16777619u;
  char mark[9];
  std::snprintf(mark, sizeof mark, "%08x", h);
  return mark;
}

std::string temporaryName(const std::string& host, unsigned long process, int count) {
  return ".kelbar-" + host + "-" + std::to_string(process) + "-" + std::to_string(count) + ".tmp";
}

std::string hex(const std::string& bytes) {
  std::string text;
  char two[3];
  for (const char c : bytes) text += (std::snprintf(two, sizeof two, "%02X", static_cast<unsigned char>(c)), two);
  return text;
}

// A run ended from Task Manager leaves its temporary files: the next run removes, from each output
// folder, every one that no run holds, whatever machine and process its name gives (a process gone,
// one that runs another program, another machine, a kelbar-batch.exe still running, held here
// reading its list of names, that does not hold the file), and says how many.
// A missing output folder is named with its drive or share, a report in it says why it cannot be
// made, and a folder a pattern matches is said to be one by kelbar-inspect, as it is when named.
TEST_F(WindowsBatch, FoldersNamedAsTheyAre) {
  put("a.wth", frameFile(1, makeBodies(24, 21)));
  for (const std::string& top : {std::string("C:\\kelbar-no-such-folder"), std::string("\\\\?\\C:\\kelbar-no-such-folder")}) {
    const RunResult r = batch({"--to", "3", "--into", top + "\\x\\y", "a.wth"});
    EXPECT_EQ(r.err, "kelbar-batch: " + top + "\\x\\y: the output folder could not be made: Path not found (" + top +
                         " does not exist)\r\n");
    EXPECT_EQ(r.status, 1);
    // A report there says why it cannot be made, in the system's words.
    const RunResult report = batch({"-n", "--to", "3", "--into", "out", "--report", top + "\\r.csv", "a.wth"});
    EXPECT_EQ(report.err, "kelbar-batch: " + top + "\\r.csv: the report could not be made: Path not found\r\n");
    EXPECT_EQ(report.status, 1);
  }
  fsys::create_directories(at("sub.d"));
  RunOptions here;
  here.directory = dir.path();
  for (const char* pattern : {"*.*", "sub.d"}) {
    const RunResult r = runProgram(KELBAR_INSPECT_BINARY, {pattern}, here);
    EXPECT_EQ(r.err, "kelbar-inspect: sub.d: a folder, not a file\r\n") << pattern;
    EXPECT_EQ(r.status, 1) << pattern;
  }
}

TEST_F(WindowsBatch, TemporaryFilesOfKilledRunsRemoved) {
  const std::vector<Body> bodies = makeBodies(24, 51);
  fsys::create_directories(at("in/sub"));
  put("in/a.wth", frameFile(1, bodies));
  put("in/sub/b.wth", frameFile(2, bodies));
  const std::string host = hostMark(dir.path());
  std::string otherHost = host;
  otherHost[0] = otherHost[0] == '0' ? '1' : '0';

  // The held run: kelbar-batch.exe started by the launcher, which writes both processes' ids.
  int feed = -1;
  std::vector<std::string> all{emulatorFor(KELBAR_LAUNCHER)};
  const pid_t held = startFedByPipe(
      all, KELBAR_LAUNCHER, {"kelbar-batch.exe", hex("kelbar-batch.exe --to 3 --into held --files-from -"), at("ids")},
      dir.path(), feed);
  ASSERT_GT(held, 0);
  unsigned long launcher = 0, running = 0;
  // The bound only stops a test that hangs: the file is there once the run has started.
  for (const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
       std::chrono::steady_clock::now() < deadline && !get("ids").ends_with("\n");)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_EQ(std::sscanf(get("ids").c_str(), "%lu %lu", &launcher, &running), 2) << get("ids");

  const unsigned long gone = 4294967280ul;  // a process id no process has
  fsys::create_directories(at("out/sub"));
  const std::string deadHere = temporaryName(host, gone, 0), deadBelow = temporaryName(host, gone, 7),
                    otherProgram = temporaryName(host, launcher, 0), otherMachine = temporaryName(otherHost, gone, 1),
                    stillRunning = temporaryName(host, running, 0);
  for (const std::string& name : {deadHere, otherProgram, otherMachine, stillRunning}) put("out/" + name, "left");
  put("out/sub/" + deadBelow, "left");
  const RunResult r = batch({"--to", "3", "--into", "out", "in"});
  ::close(feed);  // the held run reads an empty list and ends
  bool timedOut = false;
  waitBounded(held, 60, timedOut);
  EXPECT_FALSE(timedOut);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2 files: 2 converted, 0 copied (already in layout 3), 0 not converted; 5 temporary files of killed "
                   "runs removed\r\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(filesBelow("out"), (std::vector<std::string>{"a.wth", "sub/b.wth"}));
}

// Folders and names past MAX_PATH, the output folder named by its full Windows path (Wine's drive Z:
// is the Linux root): the walk, the outputs' folders, the temporary files and the renames reach them.
TEST_F(WindowsBatch, PathsPastMaxPath) {
  std::string deep = "data";
  for (int i = 0; i < 5; ++i) deep += "/" + std::string(59, static_cast<char>('a' + i));
  fsys::create_directories(at(deep));
  put(deep + "/in.wth", frameFile(2, makeBodies(24, 31)));
  std::string windowsDir = "Z:" + dir.path() + "\\out";
  std::replace(windowsDir.begin(), windowsDir.end(), '/', '\\');
  const RunResult r = batch({"--to", "4", "--into", windowsDir, "data"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "1 file: 1 converted, 0 copied (already in layout 4), 0 not converted\r\n");
  EXPECT_EQ(r.status, 0);
  const std::string below = deep.substr(5) + "/in.wth";
  ASSERT_GT(windowsDir.size() + below.size(), 300u);
  EXPECT_EQ(filesBelow("out"), std::vector<std::string>{below});
  EXPECT_TRUE(get("out/" + below) == kelbarOutput(deep + "/in.wth", 2, 4));
}

// A full disk (a small tmpfs under Wine's drive Z:): the file that did not fit is reported in the
// system's words, which FormatMessageW gives, and leaves nothing; no further file is started.
TEST_F(WindowsBatch, FullDiskStopsStartingFiles) {
  if (!canSwitchUser()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  fsys::create_directories(at("in"));
  for (int k = 1; k <= 6; ++k) put("in/f" + std::to_string(k) + ".wth", frameFile(1 + k % 4, makeBodies(24, k)));
  fsys::create_directory(at("out"));
  if (::mount("tmpfs", at("out").c_str(), "tmpfs", 0, "size=500k") != 0)
    GTEST_SKIP() << "this machine refuses to mount a tmpfs: " << std::strerror(errno);
  const RunResult r = batch({"--to", "3", "--into", "out", "--jobs", "1", "in"});
  const std::vector<std::string> left = filesBelow("out");
  ::umount2(at("out").c_str(), MNT_DETACH);
  EXPECT_EQ(r.status, 1);
  const std::string failed = "in\\f4.wth: not converted: out\\f4.wth could not be written: ";
  const std::string notStarted =
      "\r\nkelbar-batch: the disk is full: 2 files were not started; make room, then run the same command again\r\n";
  ASSERT_TRUE(r.err.starts_with(failed) && r.err.ends_with(notStarted)) << r.err;
  const std::string reason = r.err.substr(failed.size(), r.err.size() - failed.size() - notStarted.size());
  EXPECT_TRUE(!reason.empty() && reason.find_first_of("\r\n") == std::string::npos && !reason.ends_with("."))
      << "one line in the system's words, its full stop left to the sentence: " << reason;
  EXPECT_EQ(r.out, "6 files: 2 converted, 1 copied (already in layout 3), 1 not converted, 2 not started\r\n");
  EXPECT_EQ(left, (std::vector<std::string>{"f1.wth", "f2.wth", "f3.wth"})) << "no temporary file is left";
}

// Ctrl-C typed on the terminal the program runs on (a pseudo-terminal; Wine turns the key into the
// console's Ctrl-C event) while the run goes on: the run ends, as kelbar.exe ends on Ctrl-C, with
// its finished outputs whole, each with its row in the report, and no temporary file left.
TEST_F(WindowsBatch, CtrlCOnTheConsoleLeavesNoTemporaryFile) {
  const int count = 300;
  const std::string input = frameFile(1, makeBodies(24, 41));
  fsys::create_directories(at("in"));
  for (int k = 0; k < count; ++k) put("in/f" + std::to_string(k) + ".wth", input);
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_TRUE(::grantpt(master) == 0 && ::unlockpt(master) == 0);
  const std::string terminal = ::ptsname(master);
  std::vector<std::string> all{emulatorFor(KELBAR_BATCH_BINARY)};
  std::vector<char*> argv = execArguments(all, KELBAR_BATCH_BINARY, {"--to", "3", "--jobs", "8", "--into", "out", "--report", "report.csv", "in"});
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();  // the terminal becomes the controlling one, as a console window's is
    const int tty = ::open(terminal.c_str(), O_RDWR);
    if (tty < 0 || ::dup2(tty, 0) < 0 || ::dup2(tty, 1) < 0 || ::dup2(tty, 2) < 0 || ::chdir(dir.path().c_str()) != 0)
      ::_exit(126);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ASSERT_GT(pid, 0);
  const auto outputs = [&] {
    std::size_t n = 0;
    if (fsys::is_directory(at("out")))
      for (const auto& e : fsys::directory_iterator(at("out"))) n += e.path().filename().string().ends_with(".wth");
    return n;
  };
  // The screen is read all along (a full terminal would hold the run up); Ctrl-C once ten files are
  // done; the bound only stops a test that hangs.
  std::string shown;
  const bool typed = watchTerminal(master, 60, shown, [&] { return outputs() >= 10 && ::write(master, "\x03", 1) == 1; });
  bool timedOut = false;
  const int status = waitBounded(pid, 30, timedOut);
  ::close(master);
  ASSERT_FALSE(timedOut) << "Ctrl-C typed: " << typed << ", outputs: " << outputs() << ", the screen: " << shown;
  ASSERT_TRUE(typed) << shown;
  EXPECT_EQ(shown.find("300 files:"), std::string::npos) << "no summary after Ctrl-C: " << shown;
  std::vector<std::string> left;
  for (const auto& e : fsys::directory_iterator(at("out"))) left.push_back(e.path().filename().string());
  EXPECT_GE(left.size(), 10u);
  EXPECT_LT(left.size(), static_cast<std::size_t>(count)) << "Ctrl-C came after the end; status " << status;
  const std::string expected = kelbarOutput("in/f0.wth", 1, 3);
  for (const std::string& name : left) {
    EXPECT_TRUE(name.starts_with("f") && name.ends_with(".wth")) << "left behind: " << name;
    EXPECT_TRUE(get("out/" + name) == expected) << name;
  }
  // The rows: one for each output, none for another file.
  const std::string csv = get("report.csv");
  std::vector<std::string> rows;
  for (std::size_t start = csv.find("\r\n") + 2, end; (end = csv.find("\r\n", start)) != std::string::npos; start = end + 2)
    rows.push_back(csv.substr(start, csv.find(',', start) - start));
  std::vector<std::string> named;
  for (const std::string& name : left) named.push_back("in\\" + name);
  std::sort(rows.begin(), rows.end());
  std::sort(named.begin(), named.end());
  EXPECT_EQ(rows, named) << csv;
}

}  // namespace
}  // namespace kelbar::testing
