// Faults on real files and real devices, which need a Linux kernel (the suites are named Linux*):
// full disks, closed pipes, standard descriptors, the prompt on a pipe and on a terminal.
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <csignal>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

class LinuxFaults : public EndToEnd {
 protected:
  void SetUp() override { put("in.wth", input); }
  std::vector<std::string> withSummary() const {
    auto lines = bannerLines();
    for (const auto& l : summaryLines({})) lines.push_back(l);
    return lines;
  }
  const std::vector<Body> bodies = makeBodies(24, 77);
  const std::string input = frameFile(1, bodies);
};

// A file size limit makes the disk full at an exact byte. Full in the middle, the WRITE is reported
// and ends the run; nothing more is written, so a layout-3 output gets no end marker and no second
// report. The bytes still buffered after the last record are written out before the completion
// message: when they do not fit, that WRITE is reported and the message never appears. Only the
// end marker, written at exit, fails after it, at the CLOSE.
TEST_F(LinuxFaults, DiskFillsDuringTheOutput) {
  struct Row {
    int to;
    long limit;
    bool completed;
    std::vector<std::string> reports;
  };
  const Row rows[] = {
      {2, 50000, false, {"WRITE"}},
      {3, 50000, false, {"WRITE"}},
      {1, 4 * 32256, false, {"WRITE"}},
      {3, 151000, false, {"WRITE"}},
      {3, 151153, true, {"CLOSE"}},
      {4, 148896, false, {"WRITE"}},
  };
  for (const Row& row : rows) {
    RunOptions limited;
    limited.fileSizeLimit = row.limit;
    const std::string out = "out" + std::to_string(row.to) + "-" + std::to_string(row.limit);
    const RunResult r = kelbar({"1", "in.wth", std::to_string(row.to), out}, limited);
    const std::string where = "layout " + std::to_string(row.to) + ", limit " + std::to_string(row.limit);
    EXPECT_EQ(r.out, row.completed ? completedConsole() : completedRun(withSummary())) << where;
    std::string reports;
    for (const std::string& kind : row.reports) reports += report("6422", kind, out);
    EXPECT_EQ(r.err, reports) << where;
    EXPECT_EQ(r.status, 1) << where;
    EXPECT_TRUE(get(out) == frameFile(row.to, bodies).substr(0, static_cast<std::size_t>(row.limit))) << where;
  }
}

// A standard output that takes only part of a write. The last record, " Processing completed",
// goes out as CR LF and its text in one write: cut short, it is reported. The line end written at
// exit comes after it; its result is ignored, whole or cut short.
TEST_F(LinuxFaults, StandardOutputThatTakesOnlyPartOfAWrite) {
  const std::string console = completedConsole();
  const std::string conReport = "\r\nrun-time error F6422: WRITE(CON)\r\n- not every byte could be written: the "
                                "device is full or the output is closed\r\n";
  struct Row {
    std::size_t missing;  // bytes of the whole console text that do not fit
    bool reported;
  };
  for (const Row row : {Row{3, true}, Row{23, true}, Row{24, true}, Row{1, false}, Row{2, false}}) {
    RunOptions limited;
    limited.outputPath = at("console");
    limited.fileSizeLimit = static_cast<long>(console.size() - row.missing);
    const RunResult r = kelbar({"1", "in.wth", "2", "NUL"}, limited);
    EXPECT_EQ(r.err, row.reported ? conReport : "") << row.missing << " bytes missing";
    EXPECT_EQ(r.status, row.reported ? 1 : 0) << row.missing;
    EXPECT_EQ(get("console"), console.substr(0, console.size() - row.missing)) << row.missing;
  }
}

TEST_F(LinuxFaults, SmallFileSystemFillsUp) {
  if (!canSwitchUser()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  const std::string mountPoint = at("small");
  fsys::create_directory(mountPoint);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "this machine refuses to mount a tmpfs: " << std::strerror(errno);
  const RunResult r = kelbar({"1", "in.wth", "3", "small/out.wth"});
  const std::string written = get("small/out.wth");
  ::umount2(mountPoint.c_str(), MNT_DETACH);
  EXPECT_EQ(r.err, report("6422", "WRITE", "small/out.wth"));
  EXPECT_EQ(r.status, 1);
  EXPECT_GT(written.size(), 0u);
  EXPECT_LE(written.size(), 65536u);
  EXPECT_TRUE(frameFile(3, bodies).substr(0, written.size()) == written) << "the bytes that fitted, unchanged";
}

// The output's close failing on the real file system (EIO injected by strace) is reported as a
// CLOSE at the end of the run, with status 1; the bytes were written before it.
TEST_F(LinuxFaults, CloseThatFailsIsReported) {
  if (stracePath().empty()) GTEST_SKIP() << "needs strace";
  RunOptions options;
  options.directory = dir.path();
  // LeakSanitizer, in the sanitizer build, cannot work under a tracer.
  const RunResult r = runProgram(stracePath(), {"-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-P",
                                                "out.wth", "-P", at("out.wth"), "-e", "inject=close:error=EIO",
                                                KELBAR_BINARY, "1", "in.wth", "3", "out.wth"},
                                 options);
  EXPECT_EQ(r.out, completedConsole());
  EXPECT_EQ(r.err, report("6422", "CLOSE", "out.wth"));
  EXPECT_EQ(r.status, 1);
  EXPECT_TRUE(get("out.wth") == frameFile(3, bodies));
}

// A read-only file system is a refused access, 6414, with a reason of its own: the user must write
// elsewhere, not change a permission. An existing name there is refused the same way.
TEST_F(LinuxFaults, ReadOnlyFileSystemHasItsOwnReason) {
  if (!canSwitchUser()) GTEST_SKIP() << "mounting a tmpfs needs root";
  const std::string mountPoint = at("ro");
  fsys::create_directory(mountPoint);
  if (::mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "this machine refuses to mount a tmpfs: " << std::strerror(errno);
  writeFile(mountPoint + "/old.wth", "kept");
  const bool readOnly = ::mount(nullptr, mountPoint.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  RunResult runs[2];
  if (readOnly) {
    runs[0] = kelbar({"1", "in.wth", "3", "ro/out.wth"});
    runs[1] = kelbar({"1", "in.wth", "2", "ro/old.wth"});
  }
  const bool empty = readFile(mountPoint + "/old.wth") == "kept" && !fileExists(mountPoint + "/out.wth");
  ::umount2(mountPoint.c_str(), MNT_DETACH);
  ASSERT_TRUE(readOnly) << std::strerror(errno);
  const std::string reason = "- the file system is read-only\r\n";
  EXPECT_EQ(runs[0].err, "\r\nrun-time error F6414: OPEN(ro/out.wth)\r\n" + reason);
  EXPECT_EQ(runs[1].err, "\r\nrun-time error F6414: OPEN(ro/old.wth)\r\n" + reason);
  for (const RunResult& r : runs) {
    EXPECT_EQ(r.out, completedRun(bannerLines()));
    EXPECT_EQ(r.status, 1);
  }
  EXPECT_TRUE(empty);
}

// The console's reader goes away while the program waits at the file-name prompt, so the next
// console record meets a closed pipe at a known point: after the output file exists.
TEST_F(LinuxFaults, ClosedPipeIsReportedAndTheOutputIsFinished) {
  put("1", input);  // an empty input name takes argument 1 as the name
  for (const int to : {3, 2}) {
    RunOptions piped;
    piped.closeOutputAfter = "UNIT 11? ";
    piped.input = "out" + std::to_string(to) + "\n";
    const RunResult r = kelbar({"1", "", std::to_string(to), ""}, piped);
    EXPECT_EQ(r.status, 1) << "a report and status 1, not death by SIGPIPE (status 141)";
    EXPECT_EQ(r.err, "\r\nrun-time error F6422: WRITE(CON)\r\n- not every byte could be written: the device is "
                     "full or the output is closed\r\n");
    EXPECT_EQ(get("out" + std::to_string(to)), to == 3 ? "\x4B\x82" : "") << "finished at exit";
  }
}

// Started with a standard descriptor closed, the program must not let a file take its place:
// the report or the console text would be written into that file.
TEST_F(LinuxFaults, ClosedStandardDescriptorsNeverLeadIntoFiles) {
  put("out.wth", "exists");
  struct Row {
    std::vector<int> closed;
    std::vector<std::string> args;
    int status;
  };
  const Row rows[] = {
      {{2}, {"1", "in.wth", "2", "out.wth"}, 1},       // report of 6415 on a closed standard error
      {{1, 2}, {"1", "in.wth", "2", "new1.wth"}, 1},   // the banner fails on a closed standard output
      {{0}, {"1", "in.wth", "2", "new0.wth"}, 0},
      {{0}, {"1", "", "3", ""}, 1},                    // the prompt meets the end of input
  };
  put("1", input);
  for (const Row& row : rows) {
    RunOptions options;
    options.closedDescriptors = row.closed;
    const RunResult r = kelbar(row.args, options);
    EXPECT_EQ(r.status, row.status) << row.args[3];
    EXPECT_TRUE(get("in.wth") == input) << "the input is never written, descriptors closed: " << row.closed.size();
    EXPECT_TRUE(get("1") == input);
    EXPECT_EQ(get("out.wth"), "exists");
  }
  EXPECT_FALSE(fileExists(at("new1.wth")));
  EXPECT_TRUE(get("new0.wth") == frameFile(2, bodies));
}

// A pipe named as input cannot go back to its start after the lead bytes are tested.
TEST_F(LinuxFaults, InputThatCannotBeRewoundIsReported) {
  ASSERT_EQ(::mkfifo(at("pipe.wth").c_str(), 0644), 0);
  const pid_t writer = ::fork();
  if (writer == 0) {
    const int fd = ::open(at("pipe.wth").c_str(), O_WRONLY);
    const ssize_t n = ::write(fd, input.data(), input.size());
    ::_exit(n == static_cast<ssize_t>(input.size()) ? 0 : 1);
  }
  const RunResult r = kelbar({"1", "pipe.wth", "2", "out.wth"});
  ::kill(writer, SIGKILL);
  ::waitpid(writer, nullptr, 0);
  EXPECT_EQ(r.err, report("6500", "REWIND", "pipe.wth"));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fileExists(at("out.wth")));
}

// The prompt's answer read from standard input: a file is read in blocks, but the program takes
// only its lines, so the shell's next command reads the rest. A line longer than the system takes
// is refused at that length, also from an endless input.
TEST_F(LinuxFaults, PromptReadsOnlyItsLinesAndStopsAtTheLongestName) {
  put("1", input);
  const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT 11? ";
  auto rest = summaryLines({});
  rest.push_back("Processing completed");
  RunOptions options;
  options.directory = dir.path();
  options.input = "\n  \r\nout.wth\nthe rest\n";
  RunResult r = runProgram("/bin/sh", {"-c", "\"$0\" 1 '' 2 '' && cat", KELBAR_BINARY}, options);
  EXPECT_EQ(r.out, consoleText(bannerLines()) + prompt + prompt + prompt + "\r\n" + completedRun(rest) + "the rest\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(get("out.wth") == frameFile(2, bodies));

  const std::string longest(4095, 'x');
  const std::string tooLong = "\r\nrun-time error F6410: OPEN(";
  const std::string reason = ")\r\n- the file name is longer than the system takes\r\n";
  struct Row {
    std::string command, name;
  };
  const Row rows[] = {
      {"\"$0\" 1 '' 2 '' < /dev/zero", std::string(4095, '\0')},
      {"head -c 1000000 /dev/zero | tr '\\000' x | \"$0\" 1 '' 2 ''", longest},
      {"(printf '%4095s' '' | tr ' ' x; echo ' y') > long.txt; \"$0\" 1 '' 2 '' < long.txt", longest},
  };
  for (const Row& row : rows) {
    options.input.reset();
    options.timeoutSeconds = 20;
    r = runProgram("/bin/sh", {"-c", row.command, KELBAR_BINARY}, options);
    EXPECT_EQ(r.out, consoleText(bannerLines()) + prompt + "\r\n") << row.command;
    EXPECT_EQ(r.err, tooLong + row.name + reason) << row.command;
    EXPECT_EQ(r.status, 1) << row.command;
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"1", "in.wth", "long.txt", "out.wth"}));
}

// A non-blocking standard input is waited for, not taken for its end. The answer is written only
// once the program sleeps, so that it has met the empty input first.
TEST_F(LinuxFaults, PromptWaitsOnANonBlockingInput) {
  put("1", input);
  int in[2], out[2];
  ASSERT_EQ(::pipe(in), 0);
  ASSERT_EQ(::pipe(out), 0);
  ASSERT_EQ(::fcntl(in[0], F_SETFL, O_NONBLOCK), 0);
  std::vector<std::string> all;
  std::vector<char*> argv = execArguments(all, KELBAR_BINARY, {"1", "", "2", ""});
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::close(in[1]);
    ::close(out[0]);
    if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
    ::execv(KELBAR_BINARY, argv.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  std::string screen;
  char buffer[4096];
  while (screen.find("UNIT 11? ") == std::string::npos) {
    pollfd p{out[0], POLLIN, 0};
    if (::poll(&p, 1, 20000) <= 0) break;
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  // Asleep (S) or ended (Z): either way it has met the empty input.
  const std::string stat = "/proc/" + std::to_string(pid) + "/stat";
  for (int tries = 0; tries < 20000; ++tries) {
    const std::string state = readFile(stat);
    const auto close = state.rfind(')');
    if (close == std::string::npos || close + 2 >= state.size() || state[close + 2] == 'S' || state[close + 2] == 'Z') break;
    ::usleep(1000);
  }
  std::signal(SIGPIPE, SIG_IGN);  // a program that took the empty input for its end is gone
  EXPECT_EQ(::write(in[1], "pipe.wth\n", 9), 9);
  ::close(in[1]);
  for (pollfd p{out[0], POLLIN, 0}; ::poll(&p, 1, 20000) > 0;) {
    const ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    screen.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(out[0]);
  bool timedOut = false;
  EXPECT_EQ(waitBounded(pid, 20, timedOut), 0);
  EXPECT_FALSE(timedOut);
  EXPECT_TRUE(screen.ends_with("\r\nProcessing completed\r\n")) << screen;
  EXPECT_TRUE(get("pipe.wth") == frameFile(2, bodies));
}

// The blank-name prompt on a pseudo-terminal, answered and at end of input.
struct TerminalRun {
  std::string screen;
  int status = -1;
};

// Standard error goes to the file terminal-stderr in the directory, or with errorOnTerminal to the
// terminal too.
TerminalRun runOnTerminal(const std::vector<std::string>& args, const std::string& directory, const std::string& typed,
                          bool errorOnTerminal = false) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) throw std::runtime_error("no pseudo-terminal");
  const std::string slaveName = ::ptsname(master);
  std::vector<std::string> all;
  std::vector<char*> argv = execArguments(all, KELBAR_BINARY, args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int slave = ::open(slaveName.c_str(), O_RDWR);
    termios t{};
    ::tcgetattr(slave, &t);
    t.c_oflag &= ~static_cast<tcflag_t>(OPOST);  // the program's bytes reach the screen unchanged
    t.c_lflag &= ~static_cast<tcflag_t>(ECHO);
    ::tcsetattr(slave, TCSANOW, &t);
    ::dup2(slave, 0);
    ::dup2(slave, 1);
    const int err =
        errorOnTerminal ? slave : ::open((directory + "/terminal-stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(err, 2);
    ::close(master);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
    ::execv(KELBAR_BINARY, argv.data());
    ::_exit(127);
  }
  TerminalRun run;
  bool answered = false;
  char buffer[4096];
  for (;;) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 10000) <= 0) break;
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n <= 0) break;  // EIO once the program has closed the terminal
    run.screen.append(buffer, static_cast<std::size_t>(n));
    if (!answered && run.screen.find("UNIT 11? ") != std::string::npos) {
      answered = true;
      if (::write(master, typed.data(), typed.size()) < 0) break;
    }
  }
  bool timedOut = false;
  run.status = waitBounded(pid, 20, timedOut);
  ::close(master);
  return run;
}

TEST_F(LinuxFaults, PromptOnATerminal) {
  // Input "1" comes from argument 1; the blank output name takes argument 2, blank too, so the
  // prompt asks for it, right after the banner's last record.
  put("1", input);
  const std::string prompt = "File name missing or blank - please enter file name\r\nUNIT 11? ";
  TerminalRun run = runOnTerminal({"1", "", "3", ""}, dir.path(), "  term.wth  \n");
  auto rest = summaryLines({});
  rest.push_back("Processing completed");
  EXPECT_EQ(run.screen, consoleText(bannerLines()) + prompt + "\r\n" + completedRun(rest));
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(get("term.wth") == frameFile(3, bodies));

  run = runOnTerminal({"1", "", "3", ""}, dir.path(), "\x04");  // end of input typed at the prompt
  EXPECT_EQ(run.screen, consoleText(bannerLines()) + prompt + "\r\n");
  EXPECT_EQ(get("terminal-stderr"), report("6501", "OPEN", ""));
  EXPECT_EQ(run.status, 1);
}

// On a terminal, control bytes of a name and of the weather name are shown as '?', so that a name
// cannot forge a report line nor a weather file send the terminal an ESC sequence; to a file every
// byte stays as it is.
TEST_F(LinuxFaults, ControlBytesReachATerminalAsQuestionMarks) {
  Header header;
  header.name = "\x1B]0;owned\x07\x1B[2J\r\nST\xC2\x9B";
  ASSERT_EQ(header.name.size(), 20u);
  put("named.wth", frameFile(1, makeBodies(24, 77, header)));
  TerminalRun run = runOnTerminal({"1", "named.wth", "2", "out.wth"}, dir.path(), "", true);
  Header shown;
  shown.name = "?]0;owned??[2J??ST??";
  EXPECT_EQ(run.screen, completedConsole(shown));
  EXPECT_EQ(run.status, 0);

  const std::string forged = "a\r\nrun-time error F6415: OPEN(b)\r\n- \x1B[8m";
  for (const bool errorOnTerminal : {true, false}) {
    run = runOnTerminal({"1", forged, "2", "out2.wth"}, dir.path(), "", errorOnTerminal);
    const std::string expected = report("6416", "OPEN", errorOnTerminal ? "a??run-time error F6415: OPEN(b)?" "?- ?[8m" : forged);
    EXPECT_EQ(errorOnTerminal ? run.screen : run.screen + get("terminal-stderr"),
              consoleText(bannerLines()) + (errorOnTerminal ? expected + "\r\n" : "\r\n" + expected));
    EXPECT_EQ(run.status, 1);
  }
}

}  // namespace
}  // namespace kelbar::testing
