// Signals at the points a system call's reach makes racy: just after the output's creation, inside
// its removal, just after its close, while the handlers are set; each held there by strace.
#include <csignal>
#include <filesystem>
#include <sys/wait.h>

#include "end_to_end/interrupt_fixture.h"

namespace kelbar::testing {
namespace {

// A signal that arrives as the output is created, held until the creation has returned: the file
// is removed all the same (the signals wait until it is recorded for removal).
TEST_F(LinuxInterruptPoints, SignalJustAfterTheCreate) {
  for (const int signal : pointSignals) {
    const pid_t pid = start({"1", "in.wth", "3", "out.wth"}, 0, stopAt("openat"));
    ASSERT_TRUE(waitStopped(pid)) << name(signal);
    ASSERT_TRUE(fileExists(at("out.wth")));
    ::kill(pid, signal);
    const int status = finish(pid);
    console();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name(signal) << " status " << status;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wth"}) << name(signal);
    EXPECT_EQ(readFile(errPath), "");
    clear();
  }
}

// The run is held inside the removal, at its first call on the output's name, and another file is
// moved onto that name there (as `mv -f` would). That file is not removed, and nothing else is left.
TEST_F(LinuxInterruptPoints, AFileThatTakesTheNameDuringTheRemovalStays) {
  for (const int signal : pointSignals) {
    put("precious.wth", "someone else's");
    const pid_t pid = start({"1", "CON", "3", "out.wth"}, 0, stopAt("!openat"));
    send(input.substr(0, 4));
    ASSERT_TRUE(waitForFile("out.wth", 0) && waitForRead(pid)) << name(signal);
    ::kill(pid, signal);
    ASSERT_TRUE(waitStopped(pid)) << name(signal);
    fsys::rename(at("precious.wth"), at("out.wth"));
    const int status = finish(pid);
    console();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name(signal) << " status " << status;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wth", "out.wth"})) << name(signal);
    EXPECT_EQ(get("out.wth"), "someone else's") << name(signal);
    clear();
  }
}

// A second signal during the removal waits: the run still removes its output and ends by the first.
TEST_F(LinuxInterruptPoints, SecondSignalDuringTheRemovalWaits) {
  for (const int signal : pointSignals) {
    const int second = signal == SIGQUIT ? SIGUSR1 : SIGQUIT;
    const pid_t pid = start({"1", "CON", "3", "out.wth"}, 0, stopAt("!openat"));
    send(input.substr(0, 4));
    ASSERT_TRUE(waitForFile("out.wth", 0) && waitForRead(pid)) << name(signal);
    ::kill(pid, signal);
    ASSERT_TRUE(waitStopped(pid)) << name(signal);
    ::kill(pid, second);
    const int status = finish(pid);
    console();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name(signal) << " status " << status;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wth"}) << name(signal);
    clear();
  }
}

// Where the file system cannot rename without replacing (renameat2 fails with EINVAL), the removal
// falls back to a plain rename: the run's output still goes, another file under its name still stays.
TEST_F(LinuxInterruptPoints, RemovalWithoutRenamingThatNeverReplaces) {
  const std::vector<std::string> tracer{strace(), "-D", "-qq", "-o", "/dev/null", "-e", "inject=renameat2:error=EINVAL"};
  for (const bool taken : {false, true}) {
    const pid_t pid = start({"1", "CON", "3", "out.wth"}, 0, tracer);
    send(input.substr(0, 4));
    ASSERT_TRUE(waitForFile("out.wth", 0) && waitForRead(pid));
    if (taken) {
      fsys::rename(at("out.wth"), at("moved.wth"));
      put("out.wth", "someone else's");
    }
    ::kill(pid, SIGTERM);
    const int status = finish(pid);
    console();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    if (taken) {
      EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wth", "moved.wth", "out.wth"}));
      EXPECT_EQ(get("out.wth"), "someone else's");
    } else {
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wth"});
    }
    clear();
  }
}

// A signal between the input's close at the end of the run and the output's: the output, not yet
// finished, is still the run's to remove; closing the input forgets only the input.
TEST_F(LinuxInterruptPoints, SignalAfterTheInputsCloseStillRemovesTheOutput) {
  const std::vector<std::string> tracer{strace(), "-D", "-qq", "-o", "/dev/null", "-P", "in.wth", "-P", at("in.wth"),
                                        "-e", "inject=close:signal=SIGSTOP"};
  for (const int signal : pointSignals) {
    const pid_t pid = start({"1", "in.wth", "3", "out.wth"}, 0, tracer);
    ASSERT_TRUE(waitStopped(pid)) << name(signal);
    ASSERT_TRUE(fileExists(at("out.wth"))) << name(signal);
    ::kill(pid, signal);
    const int status = finish(pid);
    EXPECT_NE(console().find("Processing completed"), std::string::npos) << name(signal);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name(signal) << " status " << status;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wth"}) << name(signal);
    clear();
  }
}

// A signal that arrives while the handlers are being set, the run held just after the handler of
// SIGHUP (the third sigaction, after SIGPIPE's and SIGXFSZ's) or of SIGTERM (the sixth) was set:
// one ignored by whoever started the run stays ignored, and the run completes; one that was not
// ends the run by that signal, before anything is created.
TEST_F(LinuxInterruptPoints, SignalWhileTheHandlersAreSet) {
  struct Row {
    int signal;
    int ignored;
    int call;
  };
  for (const Row row : {Row{SIGHUP, SIGHUP, 3}, Row{SIGTERM, 0, 6}}) {
    const std::vector<std::string> tracer{strace(), "-D", "-qq", "-o", "/dev/null", "-E", noLeakCheck, "-e",
                                          "inject=rt_sigaction:signal=SIGSTOP:when=" + std::to_string(row.call)};
    const pid_t pid = start({"1", "in.wth", "2", "out.wth"}, row.ignored, tracer);
    ASSERT_TRUE(waitStopped(pid)) << name(row.signal);
    ::kill(pid, row.signal);
    const int status = finish(pid);
    const std::string text = console();
    if (row.ignored != 0) {
      EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << name(row.signal) << " status " << status;
      EXPECT_NE(text.find("Processing completed"), std::string::npos);
      EXPECT_TRUE(get("out.wth") == frameFile(2, bodies));
    } else {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == row.signal) << name(row.signal) << " status " << status;
      EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wth"});
    }
    clear();
  }
}

// The removal's private name left behind by a killed run whose process number has come back (made
// here once the run's number is known): the removal takes the next private name, the output still
// goes, and the stale files stay as they were; also where renameat2 cannot refuse to replace.
TEST_F(LinuxInterruptPoints, StalePrivateNamesAreStepped) {
  const std::vector<std::string> withoutRenameat2{strace(), "-D", "-qq", "-o", "/dev/null", "-e", "inject=renameat2:error=EINVAL"};
  struct Row {
    int stale;  // private names already taken: the first form, then ".1", ...
    bool fallback;
  };
  for (const Row row : {Row{1, false}, Row{2, false}, Row{2, true}}) {
    const pid_t pid = start({"1", "CON", "3", "out.wth"}, 0, row.fallback ? withoutRenameat2 : std::vector<std::string>{});
    send(input.substr(0, 4));
    ASSERT_TRUE(waitForFile("out.wth", 0) && waitForRead(pid));
    std::vector<std::string> expected{"in.wth"};
    for (int form = 0; form < row.stale; ++form) {
      const std::string forms[] = {"", ".1"};
      const std::string name = ".kelbar-" + std::to_string(pid) + "-0" + forms[form];
      put(name, "left by a killed run");
      expected.push_back(name);
    }
    std::sort(expected.begin(), expected.end());
    ::kill(pid, SIGTERM);
    const int status = finish(pid);
    console();
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
    EXPECT_EQ(dir.entries(), expected) << row.stale << " " << row.fallback;
    for (const std::string& name : expected)
      if (name != "in.wth") {
        EXPECT_EQ(get(name), "left by a killed run") << name;
      }
    clear();
  }
}

// A signal after the output was closed whole, before the run's last console line: the run ends by
// the signal, and the complete output is kept.
TEST_F(LinuxInterruptPoints, SignalAfterTheCloseKeepsTheWholeOutput) {
  for (const int signal : pointSignals) {
    const pid_t pid = start({"1", "in.wth", "3", "out.wth"}, 0, stopAt("close", true));
    ASSERT_TRUE(waitStopped(pid)) << name(signal);
    ::kill(pid, signal);
    const int status = finish(pid);
    EXPECT_NE(console().find("Processing completed"), std::string::npos);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << name(signal) << " status " << status;
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"in.wth", "out.wth"})) << name(signal);
    EXPECT_TRUE(get("out.wth") == frameFile(3, bodies)) << name(signal);
    clear();
  }
}

// The input changed by another program while the run reads it, the run held at its second read of
// the input: the output would mix two files, so the run is not completed but ends with a report on
// the input, status 1, whichever of its size, modification time or change time tells the change.
TEST_F(LinuxInterruptPoints, InputChangedDuringTheRunIsReported) {
  enum class Change { none, rewritten, rewrittenTimesPutBack, grown };
  struct Row {
    int from;
    Change change;
  };
  const Row rows[] = {{1, Change::none},      {1, Change::rewritten}, {1, Change::rewrittenTimesPutBack},
                      {1, Change::grown},     {3, Change::none},      {3, Change::rewritten}};
  put("in3.wth", frameFile(3, bodies));
  for (const Row& row : rows) {
    const std::string name = row.from == 1 ? "in.wth" : "in3.wth";
    const std::vector<std::string> tracer{strace(), "-D", "-qq", "-o", "/dev/null", "-E", noLeakCheck, "-P", at(name),
                                          "-e", "inject=read:signal=SIGSTOP:when=2"};
    const std::string where = "layout " + std::to_string(row.from) + ", change " + std::to_string(int(row.change));
    const std::string before = get(name);
    const pid_t pid = start({std::to_string(row.from), name, "2", "out.wth"}, 0, tracer);
    ASSERT_TRUE(waitStopped(pid)) << where;
    struct stat atStart {};
    ASSERT_EQ(::stat(at(name).c_str(), &atStart), 0);
    const int fd = ::open(at(name).c_str(), O_WRONLY);
    ASSERT_GE(fd, 0);
    if (row.change == Change::grown) {
      ASSERT_EQ(::pwrite(fd, "more", 4, atStart.st_size), 4);
    } else if (row.change != Change::none) {
      ::usleep(20000);  // a modification time of its own even on a coarse clock
      ASSERT_EQ(::pwrite(fd, "\x55\x55\x55\x55", 4, 100000), 4);
    }
    if (row.change == Change::rewrittenTimesPutBack) {
      const timespec times[] = {atStart.st_atim, atStart.st_mtim};
      ASSERT_EQ(::futimens(fd, times), 0);
    }
    ::close(fd);
    const int status = finish(pid);
    const std::string text = console();
    const bool changed = row.change != Change::none;
    ASSERT_TRUE(WIFEXITED(status)) << where;
    EXPECT_EQ(WEXITSTATUS(status), changed ? 1 : 0) << where;
    EXPECT_EQ(text.find("Processing completed") == std::string::npos, changed) << where;
    EXPECT_EQ(readFile(errPath), changed ? report("6510", "READ", name) : "") << where;
    put(name, before);
    fsys::remove(at("out.wth"));
  }
}

}  // namespace
}  // namespace kelbar::testing
