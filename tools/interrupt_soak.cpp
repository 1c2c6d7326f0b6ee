// Interrupts runs of kelbar at random moments and counts what they leave behind. Each run converts
// the input from layout 1 to layout 3 in an empty directory and gets one of the handled signals
// after a random delay of 0 to 1.5 ms (the whole run takes about one). A run ended by the signal
// must leave nothing (its output removed, or not yet created), or the whole output when it had
// already closed it; anything else is a stray file. Not part of the test suite: run it by hand, e.g.
//   build/tools/kelbar-interrupt-soak build/kelbar examples/sample1.wth 3300
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace {

namespace fsys = std::filesystem;

std::string contents(const fsys::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Starts kelbar in the directory; the signal, when not 0, follows after the delay.
int run(const std::string& kelbar, const std::string& input, const fsys::path& dir, int signal, long delayNs) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, 0) < 0 || ::dup2(null, 1) < 0 || ::dup2(null, 2) < 0) ::_exit(126);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    for (int s = 1; s < 32; ++s) std::signal(s, SIG_DFL);
    ::execl(kelbar.c_str(), kelbar.c_str(), "1", input.c_str(), "3", "out.wth", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  if (signal != 0) {
    const timespec delay{0, delayNs};
    ::nanosleep(&delay, nullptr);
    ::kill(pid, signal);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

struct Tally {
  int runs = 0, completed = 0, removed = 0, keptWhole = 0, stray = 0;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s KELBAR LAYOUT1-INPUT RUNS [SEED]\n", argv[0]);
    return 2;
  }
  const std::string kelbar = fsys::absolute(argv[1]);
  const std::string input = fsys::absolute(argv[2]);
  const int runs = std::atoi(argv[3]);
  std::mt19937 random(argc > 4 ? static_cast<unsigned>(std::atoi(argv[4])) : 1);
  const fsys::path dir = fsys::temp_directory_path() / ("kelbar-soak-" + std::to_string(::getpid()));
  fsys::create_directory(dir);

  run(kelbar, input, dir, 0, 0);
  const std::string whole = contents(dir / "out.wth");
  fsys::remove(dir / "out.wth");
  if (whole.size() != 151154) {
    std::fprintf(stderr, "the reference conversion failed\n");
    return 1;
  }

  const int signals[] = {SIGHUP,  SIGINT,  SIGQUIT,   SIGTERM, SIGALRM, SIGUSR1,
                         SIGUSR2, SIGPROF, SIGVTALRM, SIGXCPU, SIGPOLL};
  std::uniform_int_distribution<long> delay(0, 1500000);
  std::map<int, Tally> tallies;
  for (int i = 0; i < runs; ++i) {
    const int signal = signals[static_cast<std::size_t>(i) % std::size(signals)];
    Tally& t = tallies[signal];
    ++t.runs;
    const int status = run(kelbar, input, dir, signal, delay(random));
    std::vector<fsys::path> left;
    for (const auto& entry : fsys::directory_iterator(dir)) left.push_back(entry.path());
    const bool onlyWholeOutput = left.size() == 1 && left[0].filename() == "out.wth" && contents(left[0]) == whole;
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0 && onlyWholeOutput) {
      ++t.completed;
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == signal && left.empty()) {
      ++t.removed;
    } else if (WIFSIGNALED(status) && WTERMSIG(status) == signal && onlyWholeOutput) {
      ++t.keptWhole;
    } else {
      ++t.stray;
      std::fprintf(stderr, "run %d, %s: status %#x, %zu entries left\n", i, ::sigabbrev_np(signal), status, left.size());
    }
    for (const fsys::path& p : left) fsys::remove(p);
  }
  fsys::remove_all(dir);

  Tally all;
  std::printf("%-9s %6s %9s %9s %11s %6s\n", "signal", "runs", "completed", "none left", "kept whole", "stray");
  for (const auto& [signal, t] : tallies) {
    std::printf("SIG%-6s %6d %9d %9d %11d %6d\n", ::sigabbrev_np(signal), t.runs, t.completed, t.removed, t.keptWhole,
                t.stray);
    all.runs += t.runs, all.completed += t.completed, all.removed += t.removed, all.keptWhole += t.keptWhole,
        all.stray += t.stray;
  }
  std::printf("%-9s %6d %9d %9d %11d %6d\n", "all", all.runs, all.completed, all.removed, all.keptWhole, all.stray);
  return all.stray == 0 ? 0 : 1;
}
