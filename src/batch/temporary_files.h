// The temporary files of the outputs in progress: created and recorded in one step, renamed or
// removed and forgotten in one step, so that an interrupt removes each one that is still there and
// never a file that has become an output. Each is held open by its run from its creation until
// after its rename or removal, so that no other run takes it for a killed run's. And their names.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelbar::batch {

// The open file by which a run holds one of its temporary files: a descriptor that keeps a lock on
// it, or a handle that lets no other process delete it. A killed run holds nothing.
using HeldFile = std::intptr_t;

// Runs the step (a temporary file's creation, rename or removal, with its record); an interrupt
// taken meanwhile waits for it to end. Once an interrupt has removed the job's files the step never
// runs and the call never returns, as the process is ending. Each job has its own record: jobs do
// not wait for each other.
void runWhileInterruptWaits(const std::function<void()>& step);
void recordTemporary(const std::string& path, HeldFile held);  // inside runWhileInterruptWaits
// The calling job's hold on its temporary file; nullopt when it has none. forgetTemporary also
// drops the file from the record: the caller then closes the hold.
std::optional<HeldFile> heldTemporary(const std::string& path);    // inside runWhileInterruptWaits
std::optional<HeldFile> forgetTemporary(const std::string& path);  // inside runWhileInterruptWaits

// At an interrupt: waits for a step in progress, removes every recorded file with remove (given
// its path and its hold, which stays open until the process ends), and keeps every later step,
// of any job, waiting until the process has ended; no lock stays held.
void removeTemporariesForGood(const std::function<void(const std::string& path, HeldFile held)>& remove);

// ".kelbar-HOST-PID-N.tmp": short enough for any folder that can hold an output, and naming the
// machine and the process that made it, for people; whether a run still holds it is told by the
// hold, never by the name.
std::string temporaryName(const std::string& host, unsigned long process, unsigned long count);
// This run's names: this machine, this process and a count.
class TemporaryNames {
 public:
  static constexpr int taken = -1;  // what make gives for a name taken, or a file made there and given up
  explicit TemporaryNames(unsigned long process) : process_(process) {}
  // Gives make names in turn, up to 100, until it creates a file under one: make gives 0 once it
  // holds its new file, taken to go on, or an error that ends the trying. 0, or the error; every
  // name taken gives the system's "exists".
  int tryEach(const std::function<int(const std::string& name)>& make);

 private:
  unsigned long process_;
  std::atomic<unsigned long> count_{0};
};
struct TemporaryOwner {
  std::string host;
  unsigned long process = 0;
  bool operator==(const TemporaryOwner&) const = default;
};
// The maker that a name of that form gives; nullopt for any other name.
std::optional<TemporaryOwner> temporaryOwner(const std::string& name);

class BatchDisk;
struct Sweep {
  std::size_t removed = 0;
  int error = 0;  // the system's, when the folder is there but could not be listed
};
// Removes the files of the temporary names' form in the folder that no run holds: those that runs
// killed outright (or a power cut) left, whatever machine or process their names give; how many.
Sweep removeLeftTemporaries(BatchDisk& disk, const std::string& folder);
struct FolderEntry;
// The same, from the folder's listing made just before.
std::size_t removeLeftTemporaries(BatchDisk& disk, const std::string& folder, const std::vector<FolderEntry>& entries);

}  // namespace kelbar::batch
