// The temporary files of the outputs in progress: created and recorded in one step, renamed or
// removed and forgotten in one step, so that an interrupt removes each one that is still there and
// never a file that has become an output. And their names, which tell a later run whose they were.
#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace kelbar::batch {

// Runs the step (a temporary file's creation, rename or removal, with its record); an interrupt
// taken meanwhile waits for it to end. Once an interrupt has removed the job's files the step never
// runs and the call never returns, as the process is ending. Each job has its own record: jobs do
// not wait for each other.
void runWhileInterruptWaits(const std::function<void()>& step);
void recordTemporary(const std::string& path);   // inside runWhileInterruptWaits
void forgetTemporary(const std::string& path);   // inside runWhileInterruptWaits

// At an interrupt: waits for a step in progress, removes every recorded file with remove, and
// keeps every later step waiting until the process has ended; no lock stays held.
void removeTemporariesForGood(const std::function<void(const std::string&)>& remove);

// ".kelbar-HOST-PID-N.tmp": short enough for any folder that can hold an output, and naming the
// machine and the process that made it, so that a later run can tell a dead run's file.
std::string temporaryName(const std::string& host, unsigned long process, unsigned long count);
struct TemporaryOwner {
  std::string host;
  unsigned long process = 0;
  bool operator==(const TemporaryOwner&) const = default;
};
// The maker of a file of that name; nullopt for any other name.
std::optional<TemporaryOwner> temporaryOwner(const std::string& name);

class BatchDisk;
// Removes the temporary files that runs of this machine left in the folder when they were killed
// outright (or the power went): those whose process no longer runs kelbar-batch; how many.
std::size_t removeLeftTemporaries(BatchDisk& disk, const std::string& folder);

}  // namespace kelbar::batch
