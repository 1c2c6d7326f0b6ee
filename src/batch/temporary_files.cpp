// The record of temporary files: one lock and one record for each job's thread (by the thread's
// hash), so that jobs never wait for each other's creations and renames; an interrupt takes them all.
#include "batch/temporary_files.h"

#include <array>
#include <chrono>
#include <set>
#include <thread>

#include "batch/batch_disk.h"
#include "batch/batch_paths.h"

namespace kelbar::batch {
namespace {

struct JobTemporaries {
  std::mutex lock;
  std::set<std::string> paths;
  bool removedForGood = false;  // by an interrupt: no step may run again
};

std::array<JobTemporaries, 64>& allRecords() {
  static std::array<JobTemporaries, 64> all;
  return all;
}

// The calling thread's: each temporary file is created, renamed and removed by the one job.
JobTemporaries& callersTemporaries() { return allRecords()[std::hash<std::thread::id>{}(std::this_thread::get_id()) % allRecords().size()]; }

}  // namespace

void runWhileInterruptWaits(const std::function<void()>& step) {
  JobTemporaries& mine = callersTemporaries();
  std::unique_lock<std::mutex> held(mine.lock);
  if (mine.removedForGood) {
    // The process is ending by its interrupt: this job waits for that, and makes nothing more.
    held.unlock();
    for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
  }
  step();
}

void recordTemporary(const std::string& path) { callersTemporaries().paths.insert(path); }

void forgetTemporary(const std::string& path) { callersTemporaries().paths.erase(path); }

void removeTemporariesForGood(const std::function<void(const std::string&)>& remove) {
  // Each record in turn, released again at once: a lock held for good by one thread for each of
  // them would be many locks held at the same time.
  for (JobTemporaries& job : allRecords()) {
    const std::lock_guard<std::mutex> held(job.lock);
    for (const std::string& path : job.paths) remove(path);
    job.paths.clear();
    job.removedForGood = true;
  }
}

std::string temporaryName(const std::string& host, unsigned long process, unsigned long count) {
  return ".kelbar-" + host + "-" + std::to_string(process) + "-" + std::to_string(count) + ".tmp";
}

namespace {

std::optional<unsigned long> digits(std::string_view text) {
  if (text.empty() || text.size() > 19) return std::nullopt;
  unsigned long n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    n = n * 10 + static_cast<unsigned long>(c - '0');
  }
  return n;
}

}  // namespace

std::optional<TemporaryOwner> temporaryOwner(const std::string& name) {
  const std::string_view lead = ".kelbar-", end = ".tmp";
  if (!name.starts_with(lead) || !name.ends_with(end)) return std::nullopt;
  const std::string_view middle = std::string_view(name).substr(lead.size(), name.size() - lead.size() - end.size());
  // HOST-PID-N, the host itself free of '-'.
  const std::size_t last = middle.rfind('-');
  if (last == std::string_view::npos || !digits(middle.substr(last + 1))) return std::nullopt;
  const std::size_t before = middle.rfind('-', last - 1);
  if (last == 0 || before == std::string_view::npos || before == 0) return std::nullopt;
  const auto process = digits(middle.substr(before + 1, last - before - 1));
  const std::string_view host = middle.substr(0, before);
  if (!process || host.find('-') != std::string_view::npos) return std::nullopt;
  return TemporaryOwner{std::string(host), *process};
}

std::size_t removeLeftTemporaries(BatchDisk& disk, const std::string& folder) {
  int error = 0;
  const auto entries = disk.listFolder(folder, error);
  if (!entries) return 0;
  const TemporaryOwner self = disk.thisRun();
  std::size_t removed = 0;
  for (const FolderEntry& e : *entries) {
    const auto owner = temporaryOwner(e.name);
    if (!owner || owner->host != self.host || owner->process == self.process || disk.runsKelbarBatch(owner->process))
      continue;
    if (disk.removeTemporary(joinedPath(folder, e.name))) ++removed;
  }
  return removed;
}

}  // namespace kelbar::batch
