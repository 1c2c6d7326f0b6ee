// The record of temporary files: one lock and one record for each job's thread (by the thread's
// hash), so that jobs never wait for each other's creations and renames; an interrupt takes them all.
#include "batch/temporary_files.h"

#include <array>
#include <set>
#include <thread>

namespace kelbar::batch {
namespace {

struct Share {
  std::mutex lock;
  std::set<std::string> paths;
};

std::array<Share, 64>& shares() {
  static std::array<Share, 64> all;
  return all;
}

// The calling thread's: each temporary file is created, renamed and removed by the one job.
Share& mine() { return shares()[std::hash<std::thread::id>{}(std::this_thread::get_id()) % shares().size()]; }

}  // namespace

void withTemporariesHeld(const std::function<void()>& step) {
  const std::lock_guard<std::mutex> held(mine().lock);
  step();
}

void recordTemporary(const std::string& path) { mine().paths.insert(path); }

void forgetTemporary(const std::string& path) { mine().paths.erase(path); }

void removeTemporariesForGood(const std::function<void(const std::string&)>& remove) {
  for (Share& share : shares()) {
    share.lock.lock();  // never unlocked: the process ends next
    for (const std::string& path : share.paths) remove(path);
    share.paths.clear();
  }
}

}  // namespace kelbar::batch
