// Writes to a pipe that take fewer bytes than they were handed, or none yet, are not failures: a
// write cut short by a stop and a continue, and a non-blocking pipe that is full, are followed by
// writes of the rest. Every byte arrives, in order, and the run ends as it would on a file.
#include <csignal>
#include <sstream>
#include <sys/ioctl.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

struct PipeRun {
  std::string stream;  // every byte the program wrote to the piped stream
  int status = -1;
  bool timedOut = false;
};

class LinuxShortWrites : public EndToEnd {
 protected:
  void SetUp() override { put("in.wth", frameFile(1, makeBodies(24, 7))); }

  struct Options {
    int stream = 1;             // the standard stream that is the pipe; the other goes to a file
    int pipeSize = 65536;       // the pipe's capacity
    bool nonBlocking = false;   // the pipe made non-blocking by this parent before the start
    std::string prefill;        // bytes in the pipe before the program starts
    int readerDelayMs = 0;      // the reader waits this long before its first read
    bool stopAndContinue = false;  // stop and continue the program once it waits in a write to the pipe
  };

  static std::string hex(std::size_t n) {
    std::ostringstream text;
    text << std::hex << std::showbase << n;
    return text.str();
  }
  // Whether the process waits in a write of `size` bytes on the descriptor, with `queued` bytes in
  // the pipe (any number when 0).
  static bool waitsInWrite(pid_t pid, int fd, std::size_t size, int readEnd, int queued) {
    std::istringstream call(readFile("/proc/" + std::to_string(pid) + "/syscall"));
    std::string number, descriptor, buffer, count;
    call >> number >> descriptor >> buffer >> count;
    int inPipe = 0;
    return number == std::to_string(SYS_write) && descriptor == "0x" + std::to_string(fd) && count == hex(size) &&
           ::ioctl(readEnd, FIONREAD, &inPipe) == 0 && (queued == 0 || inPipe == queued);
  }

  PipeRun run(const std::vector<std::string>& args, const Options& o) {
    int p[2];
    if (::pipe2(p, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
    if (::fcntl(p[1], F_SETPIPE_SZ, o.pipeSize) < o.pipeSize) throw std::runtime_error("F_SETPIPE_SZ failed");
    if (!o.prefill.empty() && ::write(p[1], o.prefill.data(), o.prefill.size()) != static_cast<ssize_t>(o.prefill.size()))
      throw std::runtime_error("prefill failed");
    if (o.nonBlocking) ::fcntl(p[1], F_SETFL, ::fcntl(p[1], F_GETFL) | O_NONBLOCK);
    std::vector<std::string> all;
    std::vector<char*> argv = execArguments(all, KELBAR_BINARY, args);
    const std::string otherPath = dir.path() + ".other";
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int other = ::open(otherPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || other < 0 || ::dup2(in, 0) < 0 || ::dup2(p[1], o.stream) < 0 || ::dup2(other, 3 - o.stream) < 0)
        ::_exit(126);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(p[1]);
    PipeRun result;
    if (o.stopAndContinue) {
      // In a one-page pipe, a transfer buffer's write waits with at most a page written; once the
      // pipe is emptied it writes another page and waits again, part of its bytes written: a stop
      // now ends that write short.
      const auto waitForWrite = [&](int queued) {
        bool waiting = false;
        for (int i = 0; i < 10000 && !(waiting = waitsInWrite(pid, o.stream, 32256, p[0], queued)); ++i) ::usleep(1000);
        return waiting;
      };
      EXPECT_TRUE(waitForWrite(0)) << "the run never waited in a write";
      char page[4096];
      const ssize_t n = ::read(p[0], page, sizeof page);
      if (n > 0) result.stream.append(page, static_cast<std::size_t>(n));
      EXPECT_TRUE(waitForWrite(4096)) << "the run did not wait again in the same write";
      ::kill(pid, SIGSTOP);
      int status = 0;
      ::waitpid(pid, &status, WUNTRACED);
      EXPECT_TRUE(WIFSTOPPED(status));
      ::kill(pid, SIGCONT);
    }
    ::usleep(static_cast<useconds_t>(o.readerDelayMs) * 1000);
    // Read slowly, in small pieces, until the end; a run that stops writing fails within the bound.
    char buffer[1024];
    for (int idle = 0; idle < 20000;) {
      pollfd ready{p[0], POLLIN, 0};
      if (::poll(&ready, 1, 1) <= 0) {
        ++idle;
        continue;
      }
      const ssize_t n = ::read(p[0], buffer, sizeof buffer);
      if (n <= 0) break;
      result.stream.append(buffer, static_cast<std::size_t>(n));
      ::usleep(200);
    }
    ::close(p[0]);
    result.status = waitBounded(pid, 20, result.timedOut);
    ::unlink(otherPath.c_str());
    return result;
  }

  // The same run with both streams on files.
  RunResult reference(const std::vector<std::string>& args) {
    TemporaryDirectory other;
    writeFile(other / "in.wth", get("in.wth"));
    RunOptions options;
    options.directory = other.path();
    return kelbar(args, options);
  }
};

// Ctrl-Z and fg (here SIGSTOP and SIGCONT) while the run waits in a write to a pipe cut that write
// short; the rest follows.
TEST_F(LinuxShortWrites, StopAndContinueDuringAPipeWrite) {
  const std::vector<std::string> args{"1", "in.wth", "1", "CON"};
  const RunResult expected = reference(args);
  ASSERT_EQ(expected.status, 0);
  Options options;
  options.pipeSize = 4096;
  options.stopAndContinue = true;
  const PipeRun r = run(args, options);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.stream.size(), expected.out.size());
  EXPECT_TRUE(r.stream == expected.out);
}

// Standard output, standard error: a pipe that its parent made non-blocking, read slowly or full
// before the run starts. The console, a unit on CON, the stop message and a run-time error report
// all wait for room.
TEST_F(LinuxShortWrites, NonBlockingPipeReadSlowly) {
  struct Row {
    std::vector<std::string> args;
    int stream;
    int pipeSize;
    std::string prefill;
    int status;
  };
  const std::string full(4096, 'x');
  const Row rows[] = {
      {{"1", "in.wth", "4", "CON"}, 1, 4096, "", 0},           // the console and the converted file
      {{"1", "in.wth", "2", "CON"}, 1, 65536, "", 0},
      {{"5", "in.wth", "3", "out.wth"}, 1, 4096, full, 2},      // a message and the stop message
      {{"1", "missing.wth", "3", "out.wth"}, 2, 4096, full, 1},  // a run-time error report
  };
  for (const Row& row : rows) {
    const RunResult expected = reference(row.args);
    Options options;
    options.stream = row.stream;
    options.pipeSize = row.pipeSize;
    options.nonBlocking = true;
    options.prefill = row.prefill;
    options.readerDelayMs = 20;
    const PipeRun r = run(row.args, options);
    EXPECT_EQ(expected.status, row.status) << row.args[0] << " " << row.args[3];
    EXPECT_EQ(r.status, row.status) << row.args[0] << " " << row.args[3];
    EXPECT_FALSE(r.timedOut);
    const std::string& text = row.stream == 1 ? expected.out : expected.err;
    EXPECT_TRUE(r.stream == row.prefill + text) << row.args[0] << " " << row.args[3] << ": " << r.stream.size()
                                                << " bytes of " << row.prefill.size() + text.size();
    ::unlink(at("out.wth").c_str());
  }
}

}  // namespace
}  // namespace kelbar::testing
