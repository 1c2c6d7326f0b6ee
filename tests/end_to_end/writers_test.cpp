// Programs that write weather files while kelbar and kelbar-batch read them: an export rewriting a
// file record by record, with or without a pause between records, or in one write of the whole
// file. Whatever the moment, an output that a run names, or that a completed kelbar run leaves, is
// kelbar's bytes for one state of its input: the station before the rewrite or after it, never a
// mix. Each case is a thousand files, run by the file's owner (on Linux the run can then tell that
// a program holds the file open for writing) and by another user (it can tell only by the bytes).
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <map>
#include <random>
#include <thread>

#include "end_to_end/batch_fixture.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

enum class Pace { noPause, pause300us, pause2ms, wholeFile };

struct WriterCase {
  const char* name;
  Pace pace;
  bool owner;  // the run is the files' owner; otherwise the user nobody (which needs root)
};

constexpr std::size_t layoutOneRecord = 4 + 6200 + 4;

// Rewrites a file again and again until told to stop, with each of two stations in turn, the way an
// export writes it: opened without truncation, written record by record at its place (a pause after
// each record) or whole in one write, then closed. A rewrite begun is always finished.
class Rewriter {
 public:
  // Begins within startWithin; with once, writes the second station once and stops. A real-time
  // priority above 0 where the system grants one.
  Rewriter(std::string path, const std::string& first, const std::string& second, Pace pace, unsigned seed,
           std::chrono::microseconds startWithin, bool once, int priority)
      : path_(std::move(path)), states_{first, second}, pace_(pace), seed_(seed), startWithin_(startWithin),
        once_(once), priority_(priority) {}

  void start() {
    thread_ = std::thread([this] { run(); });
  }
  void askToStop() { stop_ = true; }
  void join() {
    if (thread_.joinable()) thread_.join();
  }
  ~Rewriter() {
    askToStop();
    join();
  }

 private:
  void run() {
    // Never paused for long by a busy machine where the system allows it: a program that stops
    // writing a file for longer than a run waits before reading it again looks done to a run that
    // cannot ask the system whether it is held open for writing, which is what the cases of such
    // runs show. The writers of kelbar's cases, which may run beside kelbar-batch's, come first.
    if (priority_ > 0) {
      const sched_param priority{priority_};
      ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &priority);
    }
    std::mt19937 random(seed_);
    std::this_thread::sleep_for(std::chrono::microseconds(random() % startWithin_.count()));
    for (std::size_t k = 1; !stop_ && (!once_ || k == 1); ++k) {
      const std::string& bytes = states_[k % 2];
      const int fd = ::open(path_.c_str(), O_WRONLY | O_CLOEXEC);
      if (fd < 0) return;
      if (pace_ == Pace::wholeFile) {
        for (std::size_t at = 0; at < bytes.size();) {
          const ssize_t n = ::pwrite(fd, bytes.data() + at, bytes.size() - at, static_cast<off_t>(at));
          if (n <= 0) break;
          at += static_cast<std::size_t>(n);
        }
      } else {
        for (std::size_t at = 0; at < bytes.size(); at += layoutOneRecord) {
          ::pwrite(fd, bytes.data() + at, std::min(layoutOneRecord, bytes.size() - at), static_cast<off_t>(at));
          if (pace_ == Pace::pause300us) std::this_thread::sleep_for(std::chrono::microseconds(300));
          if (pace_ == Pace::pause2ms) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
      }
      ::close(fd);
      std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 1500));
    }
  }

  std::string path_;
  std::string states_[2];
  Pace pace_;
  unsigned seed_;
  std::chrono::microseconds startWithin_;
  bool once_;
  int priority_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class LinuxWriters : public LinuxBatch, public ::testing::WithParamInterface<WriterCase> {
 protected:
  void SetUp() override {
    if (!GetParam().owner && !canSwitchUser()) GTEST_SKIP() << "running as another user needs root";
    // The folders another user's run writes into, and the programs it runs: the built ones may sit
    // where that user cannot reach them, copies beside the files can be run.
    fsys::permissions(dir.path(), fsys::perms::all);
    for (const auto& [built, copy] : {std::pair{KELBAR_BINARY, "kelbar"}, std::pair{KELBAR_BATCH_BINARY, "kelbar-batch"}}) {
      fsys::copy_file(built, at(copy));
      fsys::permissions(at(copy), fsys::perms::owner_all | fsys::perms::group_read | fsys::perms::group_exec |
                                      fsys::perms::others_read | fsys::perms::others_exec);
    }
  }
  std::optional<unsigned> runner() const {
    return GetParam().owner ? std::nullopt : std::optional<unsigned>(65534);
  }

  // Two stations for each of the files, and kelbar's own outputs of each.
  struct Station {
    std::string before, after, before3, after3;
  };
  Station station(unsigned k) {
    Station s;
    s.before = frameFile(1, makeBodies(24, 1000 + k));
    s.after = frameFile(1, makeBodies(24, 5000 + k));
    s.before3 = kelbarOutput(s.before, 1, 3);
    s.after3 = kelbarOutput(s.after, 1, 3);
    return s;
  }
};

// "PREFIXk.wth", and so on (built up, as GCC 12 warns wrongly of a concatenation here).
std::string numbered(const char* prefix, unsigned k, const char* suffix) {
  std::string name(prefix);
  name += std::to_string(k);
  name += suffix;
  return name;
}

// Which station each record of a layout-3 output holds: "b" before, "a" after, "?" neither.
std::string recordsOf(const std::string& output3, const std::string& before1, const std::string& after1) {
  std::string said;
  for (std::size_t r = 0; r < 24; ++r) {
    // A record's first 128 bytes are one block of layout 3, whole.
    const std::string body = before1.substr(r * layoutOneRecord + 4, 128), other = after1.substr(r * layoutOneRecord + 4, 128);
    said += output3.find(body) != std::string::npos ? 'b' : output3.find(other) != std::string::npos ? 'a' : '?';
  }
  return said + "\n";
}

// A program started, its standard output and error going to files of the test folder. The writers
// start only after every run of a round has started: a fork of the test's process holds its memory
// still while the page tables are copied, which would stop a writer halfway through a file for as
// long (tens of milliseconds under a sanitizer), and a stopped writer is what no run can see.
struct Started {
  pid_t pid = -1;
  std::string out, err;
};

Started startIn(const std::string& folder, const std::string& program, const std::vector<std::string>& args,
                std::optional<unsigned> user, const std::string& tag) {
  Started s{-1, folder + "/" + tag + ".out", folder + "/" + tag + ".err"};
  std::vector<std::string> all;
  std::vector<char*> argv = execArguments(all, program, args);
  const int out = ::open(s.out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int err = ::open(s.err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  s.pid = ::fork();
  if (s.pid == 0) {
    const int in = ::open("/dev/null", O_RDONLY);
    if (in < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0)
      ::_exit(126);
    if (user && (::setgroups(0, nullptr) != 0 || ::setgid(*user) != 0 || ::setuid(*user) != 0)) ::_exit(125);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(out);
  ::close(err);
  return s;
}

RunResult finished(const Started& s) {
  RunResult r;
  r.status = waitBounded(s.pid, 120, r.timedOut);
  r.out = readFile(s.out);
  r.err = readFile(s.err);
  std::filesystem::remove(s.out);
  std::filesystem::remove(s.err);
  return r;
}

constexpr unsigned filesPerRun = 25;
constexpr unsigned runsPerCase = 40;  // a thousand files in all

TEST_P(LinuxWriters, KelbarBatchNamesOnlyOneStateOfAFile) {
  std::vector<Station> stations;
  for (unsigned k = 0; k < filesPerRun; ++k) stations.push_back(station(k));
  unsigned converted = 0, refused = 0;
  for (unsigned round = 0; round < runsPerCase; ++round) {
    fsys::remove_all(at("in"));
    fsys::remove_all(at("out"));
    fsys::create_directory(at("in"));
    fsys::create_directory(at("out"));
    fsys::permissions(at("out"), fsys::perms::all);
    std::vector<std::unique_ptr<Rewriter>> writers;
    for (unsigned k = 0; k < filesPerRun; ++k) {
      const std::string name = numbered("in/s", k, ".wth");
      put(name, stations[k].before);
      writers.push_back(std::make_unique<Rewriter>(at(name), stations[k].before, stations[k].after, GetParam().pace,
                                                   round * filesPerRun + k, std::chrono::milliseconds(3), false,
                                                   GetParam().owner ? 0 : 1));
    }
    const Started run = startIn(dir.path(), at("kelbar-batch"), {"--to", "3", "--into", "out", "--quiet", "in"},
                                runner(), "batch");
    // The writers stop a little after the run has begun, so that it meets files mid-write and
    // files that are done with.
    for (auto& w : writers) w->start();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    for (auto& w : writers) w->askToStop();
    for (auto& w : writers) w->join();
    const RunResult r = finished(run);
    ASSERT_FALSE(r.timedOut);
    for (unsigned k = 0; k < filesPerRun; ++k) {
      const std::string output = numbered("out/s", k, ".wth");
      if (!fsys::exists(at(output))) {
        ++refused;
        EXPECT_NE(r.status, 0) << "an output missing after a run that says all were converted";
        continue;
      }
      ++converted;
      const std::string bytes = get(output);
      EXPECT_TRUE(bytes == stations[k].before3 || bytes == stations[k].after3)
          << output << " mixes two states of its input (round " << round << "): "
          << recordsOf(bytes, stations[k].before, stations[k].after);
    }
    for (std::size_t at = 0; at < r.err.size();) {
      const std::size_t end = r.err.find('\n', at);
      const std::string line = r.err.substr(at, end - at);
      EXPECT_TRUE(line.ends_with(": being written by another program: not converted, run again when it is done"))
          << line;
      at = end == std::string::npos ? r.err.size() : end + 1;
    }
    for (const auto& e : fsys::directory_iterator(at("out")))
      EXPECT_FALSE(isTemporaryName(e.path().filename().string())) << "left: " << e.path();
    if (::testing::Test::HasFailure()) break;
  }
  std::cout << converted << " converted, " << refused << " refused as being written\n";
  EXPECT_GT(converted, 0u) << "no file was ever converted: the case shows nothing";
}

// kelbar on a file that a program rewrites meanwhile: a run that completes ("Processing completed",
// status 0) leaves one station's bytes; any other ends with a report.
TEST_P(LinuxWriters, KelbarCompletesOnlyWithOneStateOfAFile) {
  constexpr unsigned atOnce = 20;
  std::vector<Station> stations;
  for (unsigned k = 0; k < atOnce; ++k) stations.push_back(station(k));
  unsigned completed = 0, reported = 0;
  for (unsigned round = 0; round < 1000 / atOnce && !::testing::Test::HasFailure(); ++round) {
    std::vector<std::unique_ptr<Rewriter>> writers;
    std::vector<Started> runs;
    for (unsigned k = 0; k < atOnce; ++k) {
      const std::string name = numbered("k", k, ".wth"), out = numbered("k", k, "-3.wth");
      fsys::remove(at(out));
      put(name, stations[k].before);
      // One rewrite, begun before the run reads the file, while it runs, or after it.
      writers.push_back(std::make_unique<Rewriter>(at(name), stations[k].before, stations[k].after, GetParam().pace,
                                                   round * atOnce + k, std::chrono::milliseconds(40), true, 2));
    }
    for (unsigned k = 0; k < atOnce; ++k)
      runs.push_back(startIn(dir.path(), at("kelbar"), {"1", numbered("k", k, ".wth"), "3", numbered("k", k, "-3.wth")},
                             runner(), numbered("run", k, "")));
    for (auto& w : writers) w->start();
    std::vector<RunResult> results;
    for (const Started& run : runs) results.push_back(finished(run));
    for (auto& w : writers) w->join();
    for (unsigned k = 0; k < atOnce; ++k) {
      const RunResult& r = results[k];
      if (r.status != 0 || r.out.find("Processing completed") == std::string::npos) {
        ++reported;
        EXPECT_NE(r.status, 0) << r.out;
        continue;
      }
      ++completed;
      const std::string bytes = get(numbered("k", k, "-3.wth"));
      EXPECT_TRUE(bytes == stations[k].before3 || bytes == stations[k].after3)
          << "a completed run mixes two states of its input (round " << round << "): "
          << recordsOf(bytes, stations[k].before, stations[k].after) << r.out;
    }
  }
  std::cout << completed << " completed, " << reported << " ended with a report\n";
  EXPECT_GT(completed, 0u);
}

const WriterCase writerCases[] = {
    {"RecordsWithoutPause", Pace::noPause, true},      {"RecordsWithoutPauseOtherUser", Pace::noPause, false},
    {"RecordsPausing300us", Pace::pause300us, true},   {"RecordsPausing300usOtherUser", Pace::pause300us, false},
    {"RecordsPausing2ms", Pace::pause2ms, true},       {"RecordsPausing2msOtherUser", Pace::pause2ms, false},
    {"WholeFileInOneWrite", Pace::wholeFile, true},    {"WholeFileInOneWriteOtherUser", Pace::wholeFile, false},
};

INSTANTIATE_TEST_SUITE_P(Writers, LinuxWriters, ::testing::ValuesIn(writerCases),
                         [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace kelbar::testing
