// The fixture of kelbar-batch's end-to-end tests.
#include "end_to_end/batch_fixture.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <cstdio>

namespace kelbar::testing {

pid_t startBatch(const std::string& folder, const std::vector<std::string>& args,
                 const std::vector<std::string>& tracer, int errorFd, int ignoredSignal, const std::string& program) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::vector<std::string> all(tracer);
    // Filled in by the child, since execv keeps the process number that getpid() gives here; one
    // "{pid}" is replaced in each argument.
    for (std::string& a : all)
      if (const std::size_t at = a.find("{pid}"); at != std::string::npos) a.replace(at, 5, std::to_string(::getpid()));
    std::vector<char*> argv = execArguments(all, program, args);
    const int in = ::open("/dev/null", O_RDWR);
    // Opened for both reading and writing, so one descriptor serves as empty input and discarded
    // output. Status 126 means the setup failed, 127 that execv did.
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(in, 1) < 0 || ::dup2(errorFd, 2) < 0) ::_exit(126);
    if (::chdir(folder.c_str()) != 0) ::_exit(126);
    // An ignored signal and the signal mask both survive execv, so both are reset here; the
    // default ignoredSignal of 0 matches no signal.
    for (int s = 1; s < NSIG; ++s) std::signal(s, s == ignoredSignal ? SIG_IGN : SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}


std::string temporaryName(const std::string& pid, int count) {
  char name[256] = {};
  ::gethostname(name, sizeof name - 1);
  // Each byte is XORed in before the multiplication, which wraps at 32 bits; an empty host name
  // gives 811c9dc5.
  std::uint32_t h = 2166136261u;
  for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  char host[9];
  std::snprintf(host, sizeof host, "%08x", h);
  return ".kelbar-" + std::string(host) + "-" + pid + "-" + std::to_string(count) + ".tmp";
}

pid_t startFedByPipe(std::vector<std::string>& all, const std::string& program, const std::vector<std::string>& args,
                     const std::string& folder, int& feed) {
  // When no pipe can be made, the result is -1 and feed stays unset.
  int list[2];
  if (::pipe(list) != 0) return -1;
  std::vector<char*> argv = execArguments(all, program, args);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0 || ::dup2(list[0], 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0 || ::chdir(folder.c_str()) != 0)
      ::_exit(126);
    ::close(list[1]);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(list[0]);
  // The child closed its copy of this end, otherwise it would never read the end of its input.
  feed = list[1];
  return pid;
}

// Host, process number and count are not checked.
bool isTemporaryName(const std::string& name) { return name.starts_with(".kelbar-") && name.ends_with(".tmp"); }

}  // namespace kelbar::testing
