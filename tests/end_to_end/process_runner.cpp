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
#include <stdexcept>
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
