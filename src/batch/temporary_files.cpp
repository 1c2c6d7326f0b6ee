// The record of temporary files.
#include "batch/temporary_files.h"

#include <set>

namespace kelbar::batch {
namespace {

std::mutex& lock() {
  static std::mutex m;
  return m;
}

std::set<std::string>& recorded() {
  static std::set<std::string> paths;
  return paths;
}

}  // namespace

void withTemporariesHeld(const std::function<void()>& step) {
  const std::lock_guard<std::mutex> held(lock());
  step();
}

void recordTemporary(const std::string& path) { recorded().insert(path); }

void forgetTemporary(const std::string& path) { recorded().erase(path); }

void removeTemporariesForGood(const std::function<void(const std::string&)>& remove) {
  lock().lock();  // never unlocked: the process ends next
  for (const std::string& path : recorded()) remove(path);
  recorded().clear();
}

}  // namespace kelbar::batch
