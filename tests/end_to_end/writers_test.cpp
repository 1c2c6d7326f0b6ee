// Programs that write weather files while kelbar and kelbar-batch read them: an export rewriting a
// file record by record, with or without a pause between records, or in one write of the whole
// file. Whatever the moment, an output that a run names, or that a completed kelbar run leaves, is
// kelbar's bytes for one state of its input: the station before the rewrite or after it, never a
// mix. Each case is a thousand files, run by the file's owner (on Linux the run can then tell that
// a program holds the file open for writing) and by another user (it can tell only by the bytes).
#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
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
  // Begins within startWithin; with once, writes the second station once and stops.
  Rewriter(std::string path, const std::string& first, const std::string& second, Pace pace, unsigned seed,
           std::chrono::microseconds startWithin, bool once)
      : path_(std::move(path)), states_{first, second}, pace_(pace), seed_(seed), startWithin_(startWithin),
        once_(once) {}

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
    // cannot ask the system whether it is held open for writing.
    const sched_param priority{1};
    ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &priority);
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
      std::this_thread::sleep_for(std::chrono::microseconds(random() % 2000));
    }
  }

  std::string path_;
  std::string states_[2];
  Pace pace_;
  unsigned seed_;
  std::chrono::microseconds startWithin_;
  bool once_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

class LinuxWriters : public LinuxBatch, public ::testing::WithParamInterface<WriterCase> {
 protected:
  void SetUp() override {
    if (!GetParam().owner && !canSwitchUser()) GTEST_SKIP() << "running as another user needs root";
    // The folders another user's run writes into.
    fsys::permissions(dir.path(), fsys::perms::all);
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

constexpr unsigned filesPerRun = 25;
constexpr unsigned runsPerCase = 40;  // a thousand files in all

TEST_P(LinuxWriters, KelbarBatchNamesOnlyOneStateOfAFile) {
  std::vector<Station> stations;
  for (unsigned k = 0; k < filesPerRun; ++k) stations.push_back(station(k));
  unsigned converted = 0, refused = 0;
  for (unsigned run = 0; run < runsPerCase; ++run) {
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
                                                   run * filesPerRun + k, std::chrono::milliseconds(3), false));
    }
    for (auto& w : writers) w->start();
    // The writers stop a little after the run has begun, so that it meets files mid-write and
    // files that are done with.
    std::thread stopper([&] {
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
      for (auto& w : writers) w->askToStop();
      for (auto& w : writers) w->join();
    });
    RunOptions options;
    options.userId = runner();
    const RunResult r = batch({"--to", "3", "--into", "out", "--quiet", "in"}, options);
    stopper.join();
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
          << output << " mixes two states of its input (run " << run << ")";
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
    std::vector<RunResult> results(atOnce);
    std::vector<std::thread> runs;
    for (unsigned k = 0; k < atOnce; ++k) {
      const std::string name = numbered("k", k, ".wth"), out = numbered("k", k, "-3.wth");
      fsys::remove(at(out));
      put(name, stations[k].before);
      // One rewrite, begun before the run reads the file, while it runs, or after it.
      writers.push_back(std::make_unique<Rewriter>(at(name), stations[k].before, stations[k].after, GetParam().pace,
                                                   round * atOnce + k, std::chrono::milliseconds(40), true));
    }
    for (auto& w : writers) w->start();
    for (unsigned k = 0; k < atOnce; ++k)
      runs.emplace_back([&, k] {
        RunOptions options;
        options.userId = runner();
        results[k] = kelbar({"1", numbered("k", k, ".wth"), "3", numbered("k", k, "-3.wth")}, options);
      });
    for (std::thread& t : runs) t.join();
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
          << "a completed run mixes two states of its input (round " << round << ")";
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
