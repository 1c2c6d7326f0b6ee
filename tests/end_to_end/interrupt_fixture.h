// The interrupt tests' runs. To stop a run at a known point, its input is the device CON, which
// reads standard output: here a socket, so the test hands out the input a piece at a time and reads
// the console. Points inside a system call's reach (just after the output's creation, inside the
// removal, just after the output's close) are held by strace, which stops the run there with an
// injected SIGSTOP until the test has done its part and continues it.
#pragma once

#include <algorithm>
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

namespace fsys = std::filesystem;

// Every signal that ends a run and removes its output.
inline constexpr int handledSignals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1,
                                         SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGPOLL};
// For a run that strace holds to its normal end: the leak check of a sanitizer build cannot work
// under a tracer (ignored by the normal build).
inline constexpr const char* noLeakCheck = "ASAN_OPTIONS=detect_leaks=0";
// Those tried at each point that strace holds.
inline constexpr int pointSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGALRM};

inline std::string strace() { return stracePath(); }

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

}  // namespace kelbar::testing
