// The run: jobs take the files in order, one file each at a time, and write each file's row of the
// report as it ends; the main thread says what became of each file in the files' order as soon as
// it and every file before it are done. An interrupt writes the rows of every file done first.
#include "batch/batch_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <unordered_map>

#include "batch/batch_paths.h"
#include "batch/batch_process.h"
#include "batch/batch_report.h"
#include "batch/file_outcome.h"
#include "batch/file_step.h"
#include "batch/system_disk.h"
#include "command_line/shown_name.h"
#include "frame/platform.h"
#include "frame/terminal_text.h"

namespace kelbar::batch {
namespace {

constexpr unsigned jobsPerProcessor = 4;
using Clock = std::chrono::steady_clock;
// Files a job keeps waiting for their inputs to settle, each output held under its temporary name
// by an open descriptor, before it takes no further one: enough to keep it busy while they wait,
// and few enough for the descriptors the process may open, whatever the number of jobs.
std::size_t waitingPerJob(std::size_t jobs) {
  const std::size_t spare = openFilesLimit() > 64 ? openFilesLimit() - 64 : 1;
  return std::clamp<std::size_t>(spare / (2 * std::max<std::size_t>(jobs, 1)), 1, 32);
}

// The folder an output goes into, where killed runs' temporary files are looked for before it is
// written.
std::string outputFolderOf(const std::string& into, const std::string& output) {
  const std::size_t at = output.find_last_of(platform::pathSeparators[0]);
  return at == std::string::npos ? into : joinedPath(into, output.substr(0, at));
}

// The last component of an output name below the output folder.
std::string lastName(const std::string& output) {
  const std::size_t at = output.find_last_of(platform::pathSeparators[0]);
  return at == std::string::npos ? output : output.substr(at + 1);
}

// The outcomes the jobs have made and the printer has not yet taken, and each output folder's
// listing, made before the run's first file goes there: the names it has, and the temporary files
// of killed runs, removed then.
class SharedState {
 public:
  explicit SharedState(BatchDisk& disk) : disk_(disk) {}

  // The printer is woken only by the file it says next: the others wait for it in order.
  void done(std::size_t index, FileOutcome outcome) {
    const std::lock_guard<std::mutex> held(lock_);
    finished_.emplace(index, std::move(outcome));
    if (index == saysNext_) doneOne_.notify_one();
  }
  // The outcomes from index on that are done, in order; waits a while for the first.
  std::vector<FileOutcome> take(std::size_t index, std::chrono::milliseconds wait) {
    std::unique_lock<std::mutex> held(lock_);
    saysNext_ = index;
    doneOne_.wait_for(held, wait, [&] { return finished_.count(index) != 0; });
    std::vector<FileOutcome> ready;
    for (auto it = finished_.find(index); it != finished_.end(); it = finished_.find(++index)) {
      ready.push_back(std::move(it->second));
      finished_.erase(it);
    }
    return ready;
  }
  // The output folder listed, by the first job that needs it: killed runs' temporary files removed,
  // and the names of its files kept, as keys, to tell which outputs need no look at their names.
  void listOutputFolder(const std::string& folder) {
    {
      const std::lock_guard<std::mutex> held(foldersLock_);
      if (!folders_.try_emplace(folder).second) return;
    }
    // A folder that cannot be listed is left as it is: each output written there says its own failure.
    int error = 0;
    const auto entries = disk_.listFolder(folder, error);
    Listing listing;
    if (entries) {
      left_ += removeLeftTemporaries(disk_, folder, *entries);
      listing.keys.reserve(entries->size());
      for (const FolderEntry& e : *entries) listing.keys.push_back(keyOf(e.name));
      std::sort(listing.keys.begin(), listing.keys.end());
    }
    listing.known = entries.has_value() || notFound(error);  // a folder still to be made holds nothing
    const std::lock_guard<std::mutex> held(foldersLock_);
    folders_[folder] = std::move(listing);
  }
  // Whether the folder's listing has no file of the name; false while it is being listed, or when
  // it could not be.
  bool listedFree(const std::string& folder, const std::string& name) {
    const std::lock_guard<std::mutex> held(foldersLock_);
    const auto at = folders_.find(folder);
    return at != folders_.end() && at->second.known &&
           !std::binary_search(at->second.keys.begin(), at->second.keys.end(), keyOf(name));
  }
  std::size_t leftTemporaries() const { return left_; }

 private:
  BatchDisk& disk_;
  std::mutex lock_;
  std::condition_variable doneOne_;
  std::map<std::size_t, FileOutcome> finished_;
  std::size_t saysNext_ = 0;  // the file the printer waits for
  // A listing's names, each as a hash of the name as the system compares names: two names of one
  // hash are taken as one, and the output is then looked for as if the listing had it.
  struct Listing {
    bool known = false;
    std::vector<std::size_t> keys;  // sorted
  };
  static std::size_t keyOf(const std::string& name) { return std::hash<std::string>{}(nameClashKey(name)); }
  std::mutex foldersLock_;
  std::map<std::string, Listing> folders_;
  std::atomic<std::size_t> left_{0};
};

// Holds an interrupt off while a job names an output and until it has handed that file's outcome
// on: so an interrupt finds the row of every output this run named.
class NamingHold {
 public:
  // Before an output is named. Once the interrupt has closed the hold it never returns: the
  // process is ending, and no further output is named.
  void enter() {
    std::unique_lock<std::mutex> held(lock_);
    if (closed_) {
      held.unlock();
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    ++inside_;
  }
  void leave() {
    const std::lock_guard<std::mutex> held(lock_);
    --inside_;
    left_.notify_all();
  }
  // At the interrupt: waits for the jobs naming an output to hand it on; no output is named after.
  void close() {
    std::unique_lock<std::mutex> held(lock_);
    closed_ = true;
    left_.wait(held, [&] { return inside_ == 0; });
  }

 private:
  std::mutex lock_;
  std::condition_variable left_;
  std::size_t inside_ = 0;
  bool closed_ = false;
};

// The disk as one job uses it: naming an output takes the hold, which the job leaves once the
// file's outcome is handed on (or at once, when the name was not given).
class JobDisk final : public BatchDisk {
 public:
  JobDisk(BatchDisk& disk, NamingHold& hold) : disk_(disk), hold_(hold) {}

  int renameWithoutReplacing(const std::string& temporary, const std::string& path) override {
    if (!holding_) hold_.enter();
    holding_ = true;
    const int error = disk_.renameWithoutReplacing(temporary, path);
    if (error != 0) handedOn();
    return error;
  }
  void handedOn() {
    if (holding_) hold_.leave();
    holding_ = false;
  }

  EntryKind kindOf(const std::string& path, int& error) override { return disk_.kindOf(path, error); }
  std::optional<std::vector<FolderEntry>> listFolder(const std::string& path, int& error) override {
    return disk_.listFolder(path, error);
  }
  std::optional<FileIdentity> identityOf(const std::string& path) override { return disk_.identityOf(path); }
  FileBytes readWholeFile(const std::string& path, std::size_t limit) override {
    return disk_.readWholeFile(path, limit);
  }
  FileBytes readInput(const std::string& path, std::size_t limit) override { return disk_.readInput(path, limit); }
  FileBytes readTemporary(const std::string& temporary, std::size_t limit) override {
    return disk_.readTemporary(temporary, limit);
  }
  ReadBack readBack(const std::string& temporary, const std::vector<std::byte>& written, std::size_t limit) override {
    return disk_.readBack(temporary, written, limit);
  }
  bool isLinkToNothing(const std::string& path) override { return disk_.isLinkToNothing(path); }
  int makeFolder(const std::string& path) override { return disk_.makeFolder(path); }
  Temporary writeTemporary(const std::string& folder, const std::vector<std::byte>& bytes) override {
    return disk_.writeTemporary(folder, bytes);
  }
  bool removeTemporary(const std::string& temporary) override { return disk_.removeTemporary(temporary); }
  bool removeAbandonedTemporary(const std::string& path) override { return disk_.removeAbandonedTemporary(path); }
  FileBytes readList(const std::string& path, std::size_t limit) override { return disk_.readList(path, limit); }
  FileBytes readStandardInput(std::size_t limit) override { return disk_.readStandardInput(limit); }
  std::unique_ptr<ReportSink> makeReport(const std::string& path, int& error) override {
    return disk_.makeReport(path, error);
  }

 private:
  BatchDisk& disk_;
  NamingHold& hold_;
  bool holding_ = false;
};

}  // namespace

std::vector<std::string> clashingInputs(const std::vector<BatchInput>& files) {
  std::vector<std::string> clashes(files.size());
  std::unordered_map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto [at, added] = first.emplace(nameClashKey(files[i].output), i);
    if (!added) clashes[i] = files[at->second].path;
  }
  return clashes;
}

std::size_t jobCount(unsigned asked, unsigned processors, std::size_t files) {
  const std::size_t cap = std::size_t{jobsPerProcessor} * std::max(processors, 1u);
  return std::min({asked ? std::size_t{asked} : std::size_t{std::max(processors, 1u)}, cap, files});
}

int runBatch(BatchDisk& disk, const BatchOptions& options, const InputList& inputs, ReportSink* report,
             RunText& text) {
  const std::vector<BatchInput>& files = inputs.files;
  const std::vector<std::string> clashes = clashingInputs(files);
  const OutputTarget target{options.to, options.into, options.dryRun};
  SharedState shared(disk);
  ReportRows rows(report);
  NamingHold naming;
  std::atomic<std::size_t> next{0};
  // No file is started once an output found the disk full, or the report could not be written.
  std::atomic<bool> stopped{false};

  // The rows of the files done, those of outputs being named included, before the interrupt
  // removes the temporary files and ends the process.
  onInterrupt([&] {
    naming.close();
    rows.writeWaiting();
  });
  const std::size_t jobs = jobCount(options.jobs, processorCount(), files.size());
  const std::size_t mostWaiting = waitingPerJob(jobs);
  const auto job = [&] {
    JobDisk mine(disk, naming);
    const auto ended = [&](std::size_t i, FileOutcome outcome) {
      if (outcome.stopsRun) stopped = true;
      if (report != nullptr) rows.add(i, csvRow(shownName(files[i].path), outcome));
      if (rows.error() != 0) stopped = true;
      shared.done(i, std::move(outcome));
      mine.handedOn();
    };
    // A file whose input must settle waits here while the job goes on with the next files; the
    // job comes back to it once its moment has passed, and to all of them before it ends.
    struct Waiting {
      std::size_t index;
      unsigned attempt;
      Clock::time_point due;
      std::unique_ptr<FileStep> step;  // to settle; none when the file is to be started again
    };
    std::deque<Waiting> waiting;  // in the order they are due, as each waits as long
    const auto advance = [&](std::size_t i, unsigned attempt, std::unique_ptr<FileStep> step, StepState state) {
      if (state == StepState::done) {
        ended(i, step->outcome());
      } else if (state == StepState::settling) {
        waiting.push_back({i, attempt, Clock::now() + settleTime, std::move(step)});
      } else if (attempt == fileAttempts) {
        ended(i, keptChangingOutcome(options.to));
      } else {
        waiting.push_back({i, attempt + 1, Clock::now() + settleTime, nullptr});
      }
    };
    const auto begin = [&](std::size_t i, unsigned attempt) {
      const std::string folder = outputFolderOf(options.into, files[i].output);
      const bool listedFree = !options.dryRun && shared.listedFree(folder, lastName(files[i].output));
      auto step = std::make_unique<FileStep>(mine, files[i].path, files[i].output, target, listedFree);
      const StepState state = step->start();
      advance(i, attempt, std::move(step), state);
    };
    const auto resume = [&](Waiting w) {
      // A file to be started again is not, once the run is stopped; one written is named all the same.
      if (!w.step && stopped) return ended(w.index, notStartedOutcome());
      if (!w.step) return begin(w.index, w.attempt);
      const StepState state = w.step->settle();
      advance(w.index, w.attempt, std::move(w.step), state);
    };
    // No file starts once an interrupt is taken: the process is about to end by it.
    for (bool more = true; !interruptTaken() && (more || !waiting.empty());) {
      if (!waiting.empty() && (!more || waiting.size() >= mostWaiting || waiting.front().due <= Clock::now())) {
        std::this_thread::sleep_until(waiting.front().due);
        Waiting w = std::move(waiting.front());
        waiting.pop_front();
        resume(std::move(w));
        continue;
      }
      const std::size_t i = next++;
      if (i >= files.size()) {
        more = false;
        continue;
      }
      if (!clashes[i].empty()) {
        ended(i, clashOutcome(files[i].output, clashes[i]));
        continue;
      }
      if (stopped) {
        ended(i, notStartedOutcome());
        continue;
      }
      if (!options.dryRun) shared.listOutputFolder(outputFolderOf(options.into, files[i].output));
      begin(i, 1);
    }
  };
  std::vector<std::thread> pool;
  for (std::size_t k = jobs; k > 0; --k) {
    try {
      pool.emplace_back(job);
    } catch (const std::system_error&) {
      break;  // the system has no thread more to give: the jobs that started do the work
    }
  }
  if (pool.empty()) job();

  // A dry run's lines on a terminal show how far it is: no progress line between them.
  const bool planOnTerminal = options.dryRun && !options.quiet && isTerminal(platform::standardOutput);
  RunPrinter printer(text, files.size(), options.to, options.quiet,
                     isTerminal(platform::standardError) && !planOnTerminal, options.dryRun);
  for (const InputProblem& p : inputs.problems) printer.problem(p);
  for (std::size_t said = 0; said < files.size();) {
    printer.progress(said);
    for (const FileOutcome& o : shared.take(said, std::chrono::milliseconds(200))) printer.file(files[said++].path, o);
  }
  for (std::thread& t : pool) t.join();
  onInterrupt({});  // every row is written
  const ReportEnd reportEnd{options.report.value_or(""), rows.close()};
  const bool said = printer.finish(shared.leftTemporaries(), reportEnd);
  return runStatus(printer.counts(), inputs.problems.size(), reportEnd, said);
}

}  // namespace kelbar::batch
