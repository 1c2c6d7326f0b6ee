// Fuzzes the whole run on an arbitrary input file, for every pair of declared layouts. The first
// byte of the input chooses the pair; the rest is the weather file. The run is left by a
// throw back here instead of ending the process. The run's files live in a
// temporary directory named by absolute paths; the working directory stays the user's, so that
// relative corpus paths resolve and crash files land where the fuzzer was started. The directory
// is removed when the target ends: at the normal end, at a failed check and at an interrupt.
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "convert/conversion_run.h"
#include "convert/run_conversion.h"

namespace {

struct ProgramEnded {
  int status;
};

[[noreturn]] void leaveByThrowing(int status) { throw ProgramEnded{status}; }

char scratch[4096];  // the directory; empty until it exists
std::string inputPath, outputPath;

// Only calls that a signal handler may make: the names are formed before any handler is set.
char inputName[4096], outputName[4096];
void removeScratch() {
  if (scratch[0] == '\0') return;
  ::unlink(outputName);
  ::unlink(inputName);
  ::rmdir(scratch);
  scratch[0] = '\0';
}

struct sigaction previous[2];
constexpr int interrupts[2] = {SIGINT, SIGTERM};

// Removes the directory, then hands the signal on to libFuzzer's own handler.
void removeThenPass(int signal, siginfo_t* info, void* context) {
  removeScratch();
  for (int i = 0; i < 2; ++i) {
    if (interrupts[i] != signal) continue;
    if (previous[i].sa_flags & SA_SIGINFO) {
      previous[i].sa_sigaction(signal, info, context);
    } else if (previous[i].sa_handler != SIG_DFL && previous[i].sa_handler != SIG_IGN) {
      previous[i].sa_handler(signal);
    } else {
      ::sigaction(signal, &previous[i], nullptr);
      ::raise(signal);
    }
  }
}

void check(bool condition) {
  if (condition) return;
  removeScratch();
  std::abort();
}

void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  const char* temporary = std::getenv("TMPDIR");
  const std::string pattern = std::string(temporary && *temporary ? temporary : "/tmp") + "/kelbar-fuzz-XXXXXX";
  check(pattern.size() + 4 < sizeof scratch);
  pattern.copy(scratch, pattern.size());
  scratch[pattern.size()] = '\0';
  check(::mkdtemp(scratch) != nullptr);
  inputPath = std::string(scratch) + "/in";
  outputPath = std::string(scratch) + "/out";
  inputPath.copy(inputName, inputPath.size());
  outputPath.copy(outputName, outputPath.size());
  std::atexit(removeScratch);
  for (int i = 0; i < 2; ++i) {
    struct sigaction action {};
    action.sa_sigaction = removeThenPass;
    action.sa_flags = SA_SIGINFO;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(interrupts[i], &action, &previous[i]);
  }
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, STDIN_FILENO);
  ::dup2(null, STDOUT_FILENO);  // the console; reports on standard error are left to -close_fd_mask
}

std::string contents(const char* path) {
  std::string bytes;
  const int fd = ::open(path, O_RDONLY);
  if (fd < 0) return bytes;
  char buffer[65536];
  for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
  ::close(fd);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  setUpOnce();
  const std::string from = std::to_string(1 + (data[0] & 3)), to = std::to_string(1 + ((data[0] >> 2) & 3));
  const std::string input(reinterpret_cast<const char*>(data + 1), size - 1);
  ::unlink(outputPath.c_str());
  const int fd = ::open(inputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  check(fd >= 0 && ::write(fd, input.data(), input.size()) == static_cast<ssize_t>(input.size()));
  ::close(fd);

  int status = -1;
  {
    kelbar::ConversionRun run({"kelbar", from, inputPath, to, outputPath}, {.leave = &leaveByThrowing});
    kelbar::RunGuard installed(run);
    try {
      kelbar::runConversion();
    } catch (const ProgramEnded& end) {
      status = end.status;
    }
  }
  // A run-time error can only come from an input too short for its lead bytes; a completed run
  // leaves a whole output file; the input is never changed.
  check(status == 0 || status == 1 || status == 2);
  check((status == 1) == (input.size() < 4));
  const std::size_t sizes[] = {148992, 148992, 151154, 148897};
  if (status == 0) check(contents(outputPath.c_str()).size() == sizes[std::stoi(to) - 1]);
  check(contents(inputPath.c_str()) == input);
  return 0;
}
