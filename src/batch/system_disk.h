// The system's own disk for kelbar-batch (system_disk_linux.cpp, system_disk_win32.cpp), and the
// meaning of the system's error values.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "batch/batch_disk.h"

namespace kelbar::batch {

// Its temporary files are written as files of no name where the system makes them (Linux), and
// given their name only once checked; elsewhere they are named files of this run's.
BatchDisk& systemDisk();
// The same disk with every temporary file a named one, as on a file system that makes no unnamed
// file: for tests of those.
BatchDisk& systemDiskWithNamedTemporaries();

bool notFound(int error);     // no such file, or no such folder on the way
bool notAFolder(int error);   // a file stands where a folder of the path goes
bool existsError(int error);  // the name is taken
// The file system has no room left, or the user's quota is spent: no further file can be written.
bool diskFull(int error);
// Output names as this system compares them: two names with one key are one file (on Windows,
// names that differ only in letter case, folded as Windows folds them).
std::string nameClashKey(const std::string& name);
// The system's words for an error value.
std::string systemReason(int error);

// At an interrupt: removes a temporary file of this run, by its name or through its hold.
void removeHeldTemporary(const std::string& path, HeldFile held);

}  // namespace kelbar::batch
