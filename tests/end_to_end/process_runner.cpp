// Child processes for end-to-end tests: output captured through files, so nothing can block.
#include "end_to_end/process_runner.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelbar::testing {

namespace fsys = std::filesystem;

// Runs programs as child processes and gathers their output and status, with the file helpers this
// needs. runProgram makes its capture directory and pipes before the fork, wires the descriptors
// in the child, then feeds input, waits through waitBounded and only then reads the captured
// files. waitStopped and continueUntilEnd work on a pid the caller already holds, for runs that
// are stopped and continued.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty string, just like an empty one.
  return {std::istreambuf_iterator<char>(in), {}};
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool fileExists(const std::string& path) {
  std::error_code ec;
  // Links are not followed, so a dangling link counts as existing. So does a path whose status
  // cannot be read, since only not_found gives false.
  return fsys::symlink_status(path, ec).type() != fsys::file_type::not_found;
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (fsys::temp_directory_path() / "kelbar-e2e-XXXXXX").string();
  // mkdtemp replaces the X's in place, so the pattern must be a writable string and holds the real
  // name afterwards.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code ec;
  fsys::remove_all(path_, ec);
}

std::vector<std::string> TemporaryDirectory::entries() const {
  std::vector<std::string> names;
  for (const auto& entry : fsys::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

bool canSwitchUser() { return ::geteuid() == 0; }

std::string stracePath() {
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"})
    if (const std::string path = std::string(dir) + "/strace"; ::access(path.c_str(), X_OK) == 0) return path;
  return {};
}

std::vector<char*> execArguments(std::vector<std::string>& all, const std::string& program,
                                 const std::vector<std::string>& arguments) {
  all.push_back(program);
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // Pointers are taken only once `all` is complete: a later push_back could move the strings and
  // leave them dangling. Anything the caller put in `all` beforehand, such as the emulator, comes
  // first and becomes argv[0].
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

std::string emulatorFor(const std::string& program) {
#ifdef KELBAR_E2E_RUNNER
  if (program.ends_with(".exe")) return KELBAR_E2E_RUNNER;
#endif
  (void)program;
  return {};
}

namespace {

// Reads the pipe until the text has arrived or the writer is gone.
std::string readUntil(int fd, const std::string& text) {
  std::string seen;
  char buffer[4096];
  // Searches all that has been read, since the text may be split between two reads; the result may
  // also run on past it.
  while (seen.find(text) == std::string::npos) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<std::size_t>(n));
  }
  return seen;
}

// Writes the bytes to the descriptor, or as much as a reader takes before it goes.
void writeWhatIsTaken(int fd, const std::string& bytes) {
  // With SIGPIPE ignored, a write after the reader has gone returns an error and ends the loop
  // instead of killing the process.
  std::signal(SIGPIPE, SIG_IGN);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

// Writes the bytes to the descriptor in a process of its own, so that a reader that stops early
// never blocks the test.
int feedDescriptor(int fd, const std::string& bytes) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    writeWhatIsTaken(fd, bytes);
    ::_exit(0);
  }
  return pid;
}

// The fields of the system call a thread waits in (/proc/PID/task/TID/syscall): its number and
// arguments, or nothing when it waits in none.
std::vector<std::string> syscallFields(const std::string& task) {
  std::istringstream line(readFile(task + "/syscall"));
  std::vector<std::string> fields;
  for (std::string field; line >> field;) fields.push_back(field);
  if (fields.size() < 7 || fields[0] == "running" || fields[0].starts_with("-")) return {};
  return fields;
}

std::vector<std::string> threadsOf(int pid) {
  std::vector<std::string> tasks;
  std::error_code ec;
  for (const auto& entry : fsys::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec))
    tasks.push_back(entry.path().string());
  return tasks;
}

// The descriptor by which the process has the file open (the same file: device and inode), or -1.
int descriptorOf(int pid, const std::string& path) {
  struct stat file {};
  if (::stat(path.c_str(), &file) != 0) return -1;
  std::error_code ec;
  for (const auto& entry : fsys::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec)) {
    struct stat held {};
    if (::stat(entry.path().c_str(), &held) == 0 && held.st_dev == file.st_dev && held.st_ino == file.st_ino)
      return std::stoi(entry.path().filename().string());
  }
  return -1;
}

// Whether a thread of the process waits in a poll with a time limit: one that waits for good (a
// time of -1, or no time at all) is not a wait for a writer.
bool waitsInTimedPoll(int pid) {
  for (const std::string& task : threadsOf(pid)) {
    const std::vector<std::string> call = syscallFields(task);
    if (call.empty()) continue;
#ifdef SYS_poll
    if (call[0] == std::to_string(SYS_poll) && static_cast<int>(std::stoull(call[3], nullptr, 16)) >= 0) return true;
#endif
    if (call[0] == std::to_string(SYS_ppoll) && std::stoull(call[3], nullptr, 16) != 0) return true;
  }
  return false;
}

bool waitsInRead(int pid, int fd) {
  for (const std::string& task : threadsOf(pid)) {
    const std::vector<std::string> call = syscallFields(task);
    if (!call.empty() && call[0] == std::to_string(SYS_read) && std::stoull(call[1], nullptr, 16) == static_cast<unsigned>(fd))
      return true;
  }
  return false;
}

bool ended(int pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

// Stops the run once it waits for the FIFO's writer; true when it is stopped inside that wait.
bool stopInPipeWait(int pid, const std::string& fifo) {
  for (int i = 0; i < 20000 && !ended(pid); ++i) {
    if (descriptorOf(pid, fifo) >= 0 && waitsInTimedPoll(pid)) {
      ::kill(pid, SIGSTOP);
      if (!waitStopped(pid, 20)) return false;
      if (waitsInTimedPoll(pid)) return true;
      ::kill(pid, SIGCONT);  // it had left the wait just before the stop
      return false;
    }
    ::usleep(1000);
  }
  return false;
}

}  // namespace

bool waitStopped(int pid, int seconds) {
  for (int i = 0; i < 1000 * seconds; ++i) {
    siginfo_t info{};
    // WNOWAIT only looks, so a child that has ended stays unreaped for a later wait. With WNOHANG,
    // waitid also returns 0 when nothing has happened; the zeroed si_pid tells that case apart.
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WSTOPPED | WNOHANG | WNOWAIT) == 0 &&
        info.si_pid == pid) {
      if (info.si_code != CLD_STOPPED) return false;
      ::waitid(P_PID, static_cast<id_t>(pid), &info, WSTOPPED | WNOHANG);
      return true;
    }
    ::usleep(1000);
  }
  return false;
}

int continueUntilEnd(int pid, int seconds) {
  int status = 0;
  for (int i = 0; i < 1000 * seconds; ++i) {
    // This is the raw wait status, to be taken apart with WIFEXITED and the like, unlike
    // waitBounded's result.
    if (::waitpid(pid, &status, WNOHANG) == pid) return status;
    ::kill(pid, SIGCONT);
    ::usleep(1000);
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  // Thrown only after the child is killed and reaped, so no process is left behind.
  throw std::runtime_error("the run did not end");
}

int waitBounded(int pid, int seconds, bool& timedOut) {
  timedOut = false;
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (;;) {
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    // For instance, a pid that is not an unreaped child of this process.
    if (done < 0 && errno != EINTR) return -1;
    if (std::chrono::steady_clock::now() > deadline) {
      timedOut = true;
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    ::usleep(1000);
  }
  // A run killed at the deadline normally gives 128 + 9 = 137. If it ended by itself just before
  // the kill, its own status comes back with timedOut still true.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool watchTerminal(int master, int seconds, std::string& shown, const std::function<bool()>& answer) {
  bool answered = false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd p{master, POLLIN, 0};
    if (::poll(&p, 1, 50) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(master, buffer, sizeof buffer);
      if (n <= 0) break;  // every end of the terminal closed: the program has ended
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    if (!answered) answered = answer();
  }
  return answered;
}

int feedFifo(const std::string& path, const std::string& bytes, unsigned delaySeconds) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Opening a FIFO for writing blocks until a reader opens it, so this happens in a child, and
    // the delay counts from the reader's arrival.
    const int fd = ::open(path.c_str(), O_WRONLY);
    if (fd < 0) ::_exit(1);
    ::sleep(delaySeconds);
    writeWhatIsTaken(fd, bytes);
    ::_exit(0);
  }
  return pid;
}

void stopWriter(int pid) {
  ::kill(pid, SIGKILL);
  // A writer that has already exited still has to be reaped here; an interrupted wait is repeated.
  while (::waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
  }
}

LateWriterRun runWithLateWriter(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& directory, const std::string& fifo, const std::string& bytes,
                                bool writesLater) {
  std::signal(SIGPIPE, SIG_IGN);  // a write to a FIFO whose reader has gone fails, and the test says so
  LateWriterRun run;
  for (int attempt = 0; attempt < 5 && !run.heldInWait; ++attempt) {
    TemporaryDirectory capture;
    std::vector<std::string> all;
    std::vector<char*> argv = execArguments(all, program, arguments);
    const pid_t pid = ::fork();
    if (pid < 0) throw std::runtime_error("fork failed");
    if (pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open((capture / "stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      const int err = ::open((capture / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
      if (::chdir(directory.c_str()) != 0) ::_exit(126);
      for (const int s : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    const auto fail = [&](const char* why) {
      ::kill(pid, SIGKILL);  // never left stopped behind the test
      ::waitpid(pid, nullptr, 0);
      throw std::runtime_error(why);
    };
    run.heldInWait = stopInPipeWait(pid, fifo);
    if (run.heldInWait) {
      // The run holds the FIFO open for reading, so this open does not wait; the pipe is made large
      // enough for every byte, so that no write waits for the stopped reader.
      const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (writer < 0 || ::fcntl(writer, F_SETPIPE_SZ, static_cast<int>(bytes.size())) < static_cast<int>(bytes.size()))
        fail("cannot open the FIFO for writing");
      const auto writeAll = [&] {
        if (::write(writer, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
          fail("the FIFO did not take every byte");
        ::close(writer);
      };
      if (!writesLater) writeAll();
      ::kill(pid, SIGCONT);
      if (writesLater) {
        const int fd = descriptorOf(pid, fifo);
        for (int i = 0; i < 20000 && !run.readWaited && !ended(pid); ++i) {
          run.readWaited = fd >= 0 && waitsInRead(pid, fd);
          if (!run.readWaited) ::usleep(1000);
        }
        if (run.readWaited)
          writeAll();
        else
          ::close(writer);
      }
    }
    run.result.status = waitBounded(pid, 60, run.result.timedOut);
    run.result.out = readFile(capture / "stdout");
    run.result.err = readFile(capture / "stderr");
  }
  return run;
}

RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options) {
  TemporaryDirectory capture;
  const std::string outPath = options.outputPath.value_or(capture / "stdout");
  const std::string errPath = capture / "stderr";
  const std::string inPath = options.input && !options.inputThroughPipe ? capture / "stdin" : "/dev/null";
  if (options.input && !options.inputThroughPipe) writeFile(inPath, *options.input);
  int feedPipe[2] = {-1, -1};
  if (options.inputThroughPipe && ::pipe(feedPipe) != 0) throw std::runtime_error("pipe failed");

  // A Windows program runs under the emulator the suite was built for.
  const std::string runner = emulatorFor(program);
  std::vector<std::string> all;
  if (!runner.empty()) all.push_back(runner);
  std::vector<char*> argv = execArguments(all, program, arguments);

  int outPipe[2] = {-1, -1}, inPipe[2] = {-1, -1};
  if (options.closeOutputAfter && (::pipe(outPipe) != 0 || ::pipe(inPipe) != 0)) throw std::runtime_error("pipe failed");

  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const bool piped = options.closeOutputAfter.has_value();
    const int in = piped ? inPipe[0] : options.inputThroughPipe ? feedPipe[0] : ::open(inPath.c_str(), O_RDONLY);
    // If the child kept this write end, the program would hold its own input open and never see
    // its end.
    if (options.inputThroughPipe) ::close(feedPipe[1]);
    const int out = piped ? outPipe[1] : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (piped) {
      ::close(outPipe[0]);
      ::close(inPipe[1]);
    }
    // Failures before the program starts show up as statuses: 126 for set-up, 125 for the user
    // switch, 127 for execv.
    if (in < 0 || out < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
    // The redirections are already open, so a relative outputPath is resolved in the test's own
    // directory, but a relative program path in the new one.
    if (!options.directory.empty() && ::chdir(options.directory.c_str()) != 0) ::_exit(126);
    // The user goes last: once setuid has dropped root, the groups could no longer be changed. The
    // capture files were opened before this, so the new user needs no access to their private
    // directory.
    if (options.userId && (::setgroups(0, nullptr) != 0 || ::setgid(*options.userId) != 0 || ::setuid(*options.userId) != 0))
      ::_exit(125);
    // The limit holds for every regular file the program writes, captured standard output and
    // error included.
    if (options.fileSizeLimit) {
      const rlimit limit{static_cast<rlim_t>(*options.fileSizeLimit), static_cast<rlim_t>(*options.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Closed after the dup2 calls, which would otherwise open them again.
    for (const int fd : options.closedDescriptors) ::close(fd);
    // As from a shell: the program must guard itself.
    for (const int s : {SIGPIPE, SIGXFSZ, SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  RunResult result;
  int feeder = -1;
  if (options.inputThroughPipe) {
    ::close(feedPipe[0]);
    // The feeder has its own copy of the write end. The parent closes both of its copies, so the
    // program sees the end of input once the feeder exits.
    feeder = feedDescriptor(feedPipe[1], options.input.value_or(""));
    ::close(feedPipe[1]);
  }
  if (options.closeOutputAfter) {
    // This outlasts the call in the test process, and an ignored signal stays ignored across
    // execv; the child's reset to SIG_DFL undoes it for later runs.
    std::signal(SIGPIPE, SIG_IGN);  // the child may be gone before its input is written
    ::close(outPipe[1]);
    ::close(inPipe[0]);
    result.out = readUntil(outPipe[0], *options.closeOutputAfter);
    ::close(outPipe[0]);  // the reader is gone: the program's next console write fails
    const std::string input = options.input.value_or("");
    if (!input.empty() && ::write(inPipe[1], input.data(), input.size()) < 0) throw std::runtime_error("stdin write failed");
    ::close(inPipe[1]);
  }
  result.status = waitBounded(pid, options.timeoutSeconds, result.timedOut);
  // The feeder may still be blocked on a full pipe, so it is killed, not awaited. The test keeps a
  // failed fork's -1 from kill, where it would signal every process within reach.
  if (feeder > 0) stopWriter(feeder);
  // With outputPath alone, result.out stays empty and the caller reads that path itself.
  if (!options.outputPath && !options.closeOutputAfter) result.out = readFile(outPath);
  result.err = readFile(errPath);
  return result;
}

}  // namespace kelbar::testing
