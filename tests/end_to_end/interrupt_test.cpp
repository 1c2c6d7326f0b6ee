// Interrupted runs: the output file the run created is removed, nothing else, and the process ends
// by the signal. To stop the run at a known point, its input is the device CON, which reads standard
// output: here a socket, so the test hands out the input a piece at a time and reads the console.
// Points inside a system call's reach (just after the output's creation, inside the removal, just
// after the output's close) are held by strace, which stops the run there with an injected SIGSTOP
// until the test has done its part and continues it.
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

// Every signal that ends a run and removes its output.
constexpr int handledSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1,
                                  SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGPOLL};
// Those tried at each point that strace holds.
constexpr int pointSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM};

std::string strace() { return stracePath(); }

class LinuxInterrupts : public EndToEnd {
 protected:
  // tracer: a command line put in front of the program's (strace and its options). The child gets
  // every handled signal at its default action but `ignored`, and no core file unless asked.
  pid_t start(const std::vector<std::string>& args, int ignored = 0, const std::vector<std::string>& tracer = {},
              bool coreFile = false) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) throw std::runtime_error("socketpair failed");
    std::vector<std::string> all(tracer);
    std::vector<char*> argv = execArguments(all, KELBAR_BINARY, args);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(pair[1], 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
      ::close(pair[0]);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      for (const int s : handledSignals) std::signal(s, s == ignored ? SIG_IGN : SIG_DFL);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      const rlimit core{coreFile ? RLIM_INFINITY : 0, coreFile ? RLIM_INFINITY : 0};
      ::setrlimit(RLIMIT_CORE, &core);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(pair[1]);
    socket_ = pair[0];
    started_.push_back(pid);
    return pid;
  }
  // strace in front of the program, as a detached grandchild, so that the pid started is the
  // program's own; it stops the program at each system call of `injected` on the output's name.
  std::vector<std::string> stopAt(const std::string& injected, bool byDescriptor = false) {
    std::vector<std::string> tracer{strace(), "-D", "-qq", "-o", "/dev/null", "-P", "out.wth"};
    if (byDescriptor) tracer.insert(tracer.end(), {"-P", at("out.wth")});  // also calls on its descriptor
    tracer.insert(tracer.end(), {"-e", "inject=" + injected + ":signal=SIGSTOP"});
    return tracer;
  }
  // Waits, at most ten seconds, until the process is stopped (by the injected SIGSTOP: strace's own
  // stops at system calls are not reported to this parent); false when it ended or did not stop.
  bool waitStopped(pid_t pid) {
    for (int i = 0; i < 10000; ++i) {
      siginfo_t info{};
      if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
          info.si_pid == pid) {
        if (info.si_code != CLD_STOPPED) return false;
        ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG);  // taken: a next stop is reported anew
        return true;
      }
      ::usleep(1000);
    }
    return false;
  }
  // Continues the process whenever it stops again, until it ends (at most twenty seconds); the
  // wait status.
  int finish(pid_t pid) {
    int status = 0;
    for (int i = 0; i < 20000; ++i) {
      const pid_t done = ::waitpid(pid, &status, WNOHANG);
      if (done == pid) return status;
      ::kill(pid, SIGCONT);
      ::usleep(1000);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ADD_FAILURE() << "the run did not end";
    return status;
  }
  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(socket_, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("send failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Waits, at most ten seconds, until the run waits for input from CON: its output is created and
  // recorded by then.
  bool waitForRead(pid_t pid) {
    const std::string call = std::to_string(SYS_read) + " 0x1 ";
    for (int i = 0; i < 10000; ++i) {
      if (readFile("/proc/" + std::to_string(pid) + "/syscall").starts_with(call)) return true;
      ::usleep(1000);
    }
    return false;
  }
  // Waits, at most ten seconds, until the named file exists with the size.
  bool waitForFile(const std::string& name, std::uintmax_t size) {
    for (int i = 0; i < 10000; ++i) {
      std::error_code ec;
      if (fsys::file_size(at(name), ec) == size && !ec) return true;
      ::usleep(1000);
    }
    return false;
  }
  // Everything the console wrote, once the process has ended.
  std::string console() {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(socket_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(socket_);
    return text;
  }
  void TearDown() override {
    for (const pid_t pid : started_)  // a run left stopped by a failed assertion
      if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
    fsys::remove(errPath);
  }

  const std::vector<Body> bodies = makeBodies(24, 41);
  const std::string input = frameFile(1, bodies);
  const std::string errPath = dir.path() + ".stderr";
  int socket_ = -1;
  std::vector<pid_t> started_;
};

TEST_F(LinuxInterrupts, RemoveTheOutputThisRunCreatedAndEndByTheSignal) {
  struct Row {
    int signal;
    int to;
    int records;                // whole records handed out before the signal
    std::uintmax_t onDisk;      // the output's size by then: the transfer buffer reaches the file
  };
  const Row rows[] = {{SIGINT, 4, 0, 0},      {SIGTERM, 3, 6, 32256}, {SIGHUP, 1, 6, 32256},   {SIGQUIT, 2, 6, 32256},
                      {SIGALRM, 3, 0, 0},     {SIGUSR1, 1, 6, 32256}, {SIGUSR2, 4, 0, 0},      {SIGPROF, 2, 0, 0},
                      {SIGVTALRM, 3, 6, 32256}, {SIGXCPU, 1, 0, 0},   {SIGPOLL, 4, 6, 32256}};
  put("before.wth", "a file of its own");
  for (const Row& row : rows) {
    const pid_t pid = start({"1", "CON", std::to_string(row.to), "out.wth"});
    send(input.substr(0, 4));  // the lead bytes, dropped at the rewind
    ASSERT_TRUE(waitForFile("out.wth", 0)) << row.signal;
    if (row.records > 0) {
      send(input.substr(0, static_cast<std::size_t>(row.records) * 6208));
      ASSERT_TRUE(waitForFile("out.wth", row.onDisk)) << row.signal;
    }
    ::kill(pid, row.signal);
    bool timedOut = false;
    EXPECT_EQ(waitBounded(pid, 20, timedOut), 128 + row.signal);
    const std::string text = console();
    EXPECT_EQ(text.find("Processing completed"), std::string::npos);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"before.wth"}) << "signal " << row.signal;
    EXPECT_EQ(get("before.wth"), "a file of its own");
    EXPECT_EQ(readFile(errPath), "");
  }
}

// A file that has taken the output's name since the run created it is not the run's to remove.
TEST_F(LinuxInterrupts, LeaveAFileThatTookTheOutputsName) {
  const pid_t pid = start({"1", "CON", "2", "out.wth"});
  send(input.substr(0, 4));
  ASSERT_TRUE(waitForFile("out.wth", 0));
  fsys::rename(at("out.wth"), at("moved.wth"));
  put("out.wth", "someone else's");
  ::kill(pid, SIGINT);
  bool timedOut = false;
  EXPECT_EQ(waitBounded(pid, 20, timedOut), 128 + SIGINT);
  console();
  EXPECT_EQ(get("out.wth"), "someone else's");
  EXPECT_TRUE(fileExists(at("moved.wth")));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"moved.wth", "out.wth"})) << "nothing left under another name";
}

// The output's directory renamed during the run, or a link on the way to it pointed elsewhere, with
// another file now under the name given: the removal follows the directory the output was created
// in, and the other file stays.
TEST_F(LinuxInterrupts, RemovalFollowsTheOutputsDirectory) {
  for (const bool throughLink : {false, true}) {
    fsys::create_directory(at("made"));
    fsys::create_directory(at("other"));
    put("other/out.wth", "someone else's");
    if (throughLink) fsys::create_directory_symlink("made", at("sub"));
    const std::string via = throughLink ? "sub" : "made";
    const pid_t pid = start({"1", "CON", "3", via + "/out.wth"});
    send(input.substr(0, 4));
    ASSERT_TRUE(waitForFile("made/out.wth", 0) && waitForRead(pid)) << throughLink;
    if (throughLink) {
      fsys::remove(at("sub"));
      fsys::create_directory_symlink("other", at("sub"));
    } else {
      fsys::rename(at("made"), at("moved"));
      fsys::rename(at("other"), at("made"));
    }
    ::kill(pid, SIGINT);
    bool timedOut = false;
    EXPECT_EQ(waitBounded(pid, 20, timedOut), 128 + SIGINT) << throughLink;
    console();
    const std::string mine = throughLink ? "made" : "moved", theirs = throughLink ? "other" : "made";
    EXPECT_TRUE(fsys::is_empty(at(mine))) << throughLink;
    std::vector<std::string> left;
    for (const auto& entry : fsys::directory_iterator(at(theirs))) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"out.wth"}) << throughLink;
    EXPECT_EQ(get(theirs + "/out.wth"), "someone else's") << throughLink;
    for (const std::string& entry : dir.entries()) fsys::remove_all(at(entry));
  }
}

// Started with the signal ignored (nohup, a background job), the run does not stop for it.
TEST_F(LinuxInterrupts, IgnoredSignalStaysIgnored) {
  for (const int signal : {SIGINT, SIGQUIT, SIGUSR1}) {
    const pid_t pid = start({"1", "CON", "2", "out.wth"}, signal);
    send(input.substr(0, 4));
    ASSERT_TRUE(waitForFile("out.wth", 0));
    ::kill(pid, signal);
    send(input);
    bool timedOut = false;
    EXPECT_EQ(waitBounded(pid, 20, timedOut), 0) << signal;
    EXPECT_NE(console().find("Processing completed"), std::string::npos);
    EXPECT_TRUE(get("out.wth") == frameFile(2, bodies)) << signal;
    fsys::remove(at("out.wth"));
  }
}

// SIGQUIT ends the run with its default action once the output is gone: a core file where the
// system writes one.
TEST_F(LinuxInterrupts, QuitStillDumpsCore) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer turns core files off";
#endif
  if (readFile("/proc/sys/kernel/core_pattern") != "core\n") GTEST_SKIP() << "core files go elsewhere here";
  const pid_t pid = start({"1", "CON", "3", "out.wth"}, 0, {}, true);
  send(input.substr(0, 4));
  ASSERT_TRUE(waitForFile("out.wth", 0));
  ::kill(pid, SIGQUIT);
  const int status = finish(pid);
  console();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_TRUE(WCOREDUMP(status));
  EXPECT_FALSE(fileExists(at("out.wth")));
}

class LinuxInterruptPoints : public LinuxInterrupts {
 protected:
  void SetUp() override {
    if (strace().empty()) GTEST_SKIP() << "needs strace";
    put("in.wth", input);
  }
  static std::string name(int signal) { return ::sigabbrev_np(signal); }
  // What a case left, the input aside, is removed, so that each case starts as the first.
  void clear() {
    for (const std::string& entry : dir.entries())
      if (entry != "in.wth") fsys::remove(at(entry));
  }
};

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

}  // namespace
}  // namespace kelbar::testing
