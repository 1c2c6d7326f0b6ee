// Fuzzes the whole run on an arbitrary input file, for every pair of declared layouts. The first
// byte of the input chooses the pair; the rest is the weather file. The run ends through a
// process-end hook that throws back here instead of ending the process. The run's files live in a
// temporary directory named by absolute paths; the working directory stays the user's, so that
// relative corpus paths resolve and crash files land where the fuzzer was started.
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "console/console.h"
#include "convert/run_conversion.h"
#include "frame/arguments.h"
#include "frame/program_exit.h"
#include "units/unit_statements.h"

namespace {

struct ProgramEnded {
  int status;
};

[[noreturn]] void endByThrowing(int status) { throw ProgramEnded{status}; }

void check(bool condition) {
  if (!condition) std::abort();
}

std::string inputPath, outputPath;

void setUpOnce() {
  static bool done = false;
  if (done) return;
  done = true;
  char pattern[] = "/tmp/kelbar-fuzz-XXXXXX";
  check(::mkdtemp(pattern) != nullptr);
  inputPath = std::string(pattern) + "/in";
  outputPath = std::string(pattern) + "/out";
  const int null = ::open("/dev/null", O_RDWR);
  ::dup2(null, STDIN_FILENO);
  ::dup2(null, STDOUT_FILENO);  // the console; reports on standard error are left to -close_fd_mask
  kelbar::setProcessEnd(&endByThrowing);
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

  const char* argv[] = {"kelbar", from.c_str(), inputPath.c_str(), to.c_str(), outputPath.c_str()};
  kelbar::resetProgramExit();
  kelbar::resetConsole();
  kelbar::resetUnitTable();
  kelbar::setArgumentVector(5, argv);
  kelbar::createConsole();
  kelbar::createUnitTable();
  int status = -1;
  try {
    kelbar::runConversion();
  } catch (const ProgramEnded& end) {
    status = end.status;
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
