// The run: jobs take the files in order, one file each at a time; the main thread says what became
// of each file in the files' order as soon as it and every file before it are done.
#include "batch/batch_run.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <thread>
#include <unordered_map>

#include "batch/batch_disk.h"
#include "batch/batch_output.h"
#include "batch/batch_report.h"
#include "batch/file_outcome.h"
#include "batch/progress_line.h"
#include "frame/platform.h"
#include "frame/terminal_text.h"
#include "identify/shown_name.h"
#include "identify/verdict_words.h"

namespace kelbar::batch {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto progressInterval = std::chrono::milliseconds(200);

std::string folded(std::string name) {
  if (platform::namesIgnoreCase)
    for (char& c : name)
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return name;
}

// The report's file, written row by row in the files' order, so that no run holds every row.
class ReportFile {
 public:
  explicit ReportFile(const std::optional<std::string>& path) {
    if (!path) return;
    path_ = *path;
    // The name is UTF-8 on every system (Windows takes it through its wide-character calls).
    out_.open(std::filesystem::path(std::u8string(path_.begin(), path_.end())), std::ios::binary | std::ios::trunc);
    write(csvHeader());
  }
  void write(const std::string& text) {
    if (out_.is_open()) out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  // Whether every row reached the file; says why not on standard error.
  bool close() {
    if (path_.empty()) return true;
    if (out_.is_open()) out_.close();
    if (out_.fail()) {
      writeError("kelbar-batch: " + shownName(path_) + ": the report could not be written\n");
      return false;
    }
    return true;
  }

 private:
  std::string path_;
  std::ofstream out_;
};

}  // namespace

void RunCounts::add(OutcomeKind kind) {
  switch (kind) {
    case OutcomeKind::converted: ++converted; break;
    case OutcomeKind::copied: ++copied; break;
    case OutcomeKind::alreadyThere: ++alreadyThere; break;
    case OutcomeKind::notConverted: ++notConverted; break;
    case OutcomeKind::notStarted: ++notStarted; break;
  }
}

std::string summaryLine(const RunCounts& c, int to) {
  std::string line = countText(c.files, "file", "files") + ": " + numberText(c.converted) + " converted, " +
                     numberText(c.copied) + " copied (already in layout " + std::to_string(to) + ")";
  if (c.alreadyThere > 0) line += ", " + numberText(c.alreadyThere) + " already there";
  line += ", " + numberText(c.notConverted) + " not converted";
  if (c.notStarted > 0) line += ", " + numberText(c.notStarted) + " not started";
  return line;
}

std::vector<std::string> clashingInputs(const std::vector<BatchInput>& files) {
  std::vector<std::string> clashes(files.size());
  std::unordered_map<std::string, std::size_t> first;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const auto [at, added] = first.emplace(folded(files[i].output), i);
    if (!added) clashes[i] = files[at->second].path;
  }
  return clashes;
}

int runBatch(const BatchOptions& options, const InputList& inputs) {
  const std::vector<BatchInput>& files = inputs.files;
  const std::vector<std::string> clashes = clashingInputs(files);
  const Settings settings{options.to, options.into};

  std::mutex lock;
  std::condition_variable doneOne;
  std::map<std::size_t, FileOutcome> finished;  // done, not yet said
  std::atomic<std::size_t> next{0};
  std::atomic<bool> full{false};

  const auto job = [&] {
    for (std::size_t i; (i = next++) < files.size();) {
      FileOutcome outcome = !clashes[i].empty()
                                ? clashOutcome(files[i].output, clashes[i])
                            : full ? notStartedOutcome()
                                   : convertFile(files[i].path, files[i].output, settings);
      if (outcome.diskFull) full = true;
      const std::lock_guard<std::mutex> held(lock);
      finished.emplace(i, std::move(outcome));
      doneOne.notify_one();
    }
  };
  // Never more jobs than files.
  const std::size_t jobs = std::min<std::size_t>(options.jobs ? options.jobs : processorCount(), files.size());
  std::vector<std::thread> pool;
  for (std::size_t k = 0; k < jobs; ++k) pool.emplace_back(job);

  ReportFile report(options.report);
  const bool progress = !options.quiet && isTerminal(platform::standardError);
  const Clock::time_point start = Clock::now();
  Clock::time_point drawn = start - progressInterval;
  std::size_t lineLength = 0;
  RunCounts counts;
  counts.files = files.size();
  for (const InputProblem& p : inputs.problems) writeError(shownName(p.path) + ": " + p.reason + "\n");

  for (std::size_t said = 0; said < files.size();) {
    // Drawn at once, then a few times a second, from this thread only.
    const Clock::time_point now = Clock::now();
    if (progress && now - drawn >= progressInterval) {
      const long seconds = static_cast<long>(std::chrono::duration_cast<std::chrono::seconds>(now - start).count());
      const std::string text = progressText(said, files.size(), counts.notConverted + counts.notStarted, seconds);
      writeErrorRaw(progressUpdate(text, lineLength));
      lineLength = text.size();
      drawn = now;
    }
    std::unique_lock<std::mutex> held(lock);
    doneOne.wait_for(held, progressInterval, [&] { return finished.count(said) != 0; });
    std::vector<FileOutcome> ready;
    for (auto it = finished.find(said); it != finished.end() && it->first == said; it = finished.find(said)) {
      ready.push_back(std::move(it->second));
      finished.erase(it);
      ++said;
    }
    held.unlock();
    const std::size_t first = said - ready.size();
    for (std::size_t k = 0; k < ready.size(); ++k) {
      const FileOutcome& o = ready[k];
      const std::string& path = files[first + k].path;
      counts.add(o.kind);
      if (o.kind == OutcomeKind::notConverted) {
        if (lineLength > 0) writeErrorRaw(progressErase(lineLength));
        lineLength = 0;
        writeError(shownName(path) + ": " + o.reason + "\n");
      }
      report.write(csvRow(shownName(path), o));
    }
  }
  for (std::thread& t : pool) t.join();
  if (lineLength > 0) writeErrorRaw(progressErase(lineLength));

  if (counts.notStarted > 0)
    writeError("kelbar-batch: the disk is full: " + countText(counts.notStarted, "file was", "files were") +
               " not started; make room, then run the same command again\n");
  const bool reported = report.close();
  const bool summarised = options.quiet || writeOut(summaryLine(counts, options.to) + "\n");
  if (!summarised) writeError("kelbar-batch: could not write the summary\n");
  const bool everyFile = inputs.problems.empty() && counts.notConverted == 0 && counts.notStarted == 0;
  return everyFile && reported && summarised ? 0 : 1;
}

}  // namespace kelbar::batch
