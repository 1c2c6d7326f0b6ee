// The record of temporary files: one lock and one record for each job's thread, so that jobs never
// wait for each other's creations and renames; an interrupt takes them all.
#include "batch/temporary_files.h"

#include <chrono>
#include <list>
#include <map>
#include <mutex>
#include <thread>

#include "batch/batch_disk.h"
#include "batch/batch_paths.h"
#include "batch/batch_process.h"
#include "batch/system_disk.h"
#include "frame/system_errors.h"

namespace kelbar::batch {
namespace {

struct JobTemporaries {
  std::mutex lock;
  std::map<std::string, HeldFile> held;
  bool removedForGood = false;  // by an interrupt: no step may run again
};

// Every job's record, made at its first step and kept to the end of the process (a list, so that a
// record never moves). The process's: the interrupt's thread, which is no job's, reaches them all.
struct AllRecords {
  std::mutex lock;  // over the list; each record has its own
  std::list<JobTemporaries> records;
  bool ended = false;  // an interrupt has removed the files: a record made now starts so
};

AllRecords& allRecords() {
  static AllRecords all;
  return all;
}

// The calling thread's: each temporary file is created, renamed and removed by the one job, which
// reaches its record through its thread, as the disk's calls carry no job.
JobTemporaries& callersTemporaries() {
  thread_local JobTemporaries* mine = nullptr;
  if (mine == nullptr) {
    AllRecords& all = allRecords();
    const std::lock_guard<std::mutex> held(all.lock);
    mine = &all.records.emplace_back();
    mine->removedForGood = all.ended;
  }
  return *mine;
}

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

void recordTemporary(const std::string& path, HeldFile held) { callersTemporaries().held[path] = held; }

std::optional<HeldFile> heldTemporary(const std::string& path) {
  const std::map<std::string, HeldFile>& mine = callersTemporaries().held;
  const auto at = mine.find(path);
  if (at == mine.end()) return std::nullopt;
  return at->second;
}

std::optional<HeldFile> forgetTemporary(const std::string& path) {
  std::map<std::string, HeldFile>& mine = callersTemporaries().held;
  const auto at = mine.find(path);
  if (at == mine.end()) return std::nullopt;
  const HeldFile held = at->second;
  mine.erase(at);
  return held;
}

void removeTemporariesForGood(const std::function<void(const std::string&, HeldFile)>& remove) {
  AllRecords& all = allRecords();
  const std::lock_guard<std::mutex> listed(all.lock);  // no job's record is made meanwhile
  all.ended = true;
  // Each record in turn, released again at once: a lock held for good by one thread for each of
  // them would be many locks held at the same time.
  for (JobTemporaries& job : all.records) {
    const std::lock_guard<std::mutex> held(job.lock);
    for (const auto& [path, file] : job.held) remove(path, file);
    job.held.clear();
    job.removedForGood = true;
  }
}

std::string temporaryName(const std::string& host, unsigned long process, unsigned long count) {
  return ".kelbar-" + host + "-" + std::to_string(process) + "-" + std::to_string(count) + ".tmp";
}

int TemporaryNames::tryEach(const std::function<int(const std::string& name)>& make) {
  for (int attempt = 0; attempt < 100; ++attempt)
    if (const int error = make(temporaryName(hostMark(), process_, count_++)); error != taken) return error;
  return systemError(SystemErrorKind::exists);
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

Sweep removeLeftTemporaries(BatchDisk& disk, const std::string& folder) {
  int error = 0;
  const auto entries = disk.listFolder(folder, error);
  if (!entries) return {0, notFound(error) ? 0 : error};  // a folder not made yet holds nothing
  return {removeLeftTemporaries(disk, folder, *entries), 0};
}

std::size_t removeLeftTemporaries(BatchDisk& disk, const std::string& folder, const std::vector<FolderEntry>& entries) {
  std::size_t removed = 0;
  for (const FolderEntry& e : entries)
    if (e.kind == EntryKind::file && temporaryOwner(e.name) && disk.removeAbandonedTemporary(joinedPath(folder, e.name)))
      ++removed;
  return removed;
}

}  // namespace kelbar::batch
