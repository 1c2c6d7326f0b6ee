// The system's own disk for kelbar-batch, and what the process does once: its signals, its memory,
// its processors, and the meaning of the system's error values.
#pragma once

#include <cstddef>
#include <functional>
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

// What standard input holds from here on.
FileBytes readStandardInput(std::size_t limit);
// A list of names, whole: a named pipe is waited for as long as its writer takes, as cat waits.
FileBytes readList(const std::string& path, std::size_t limit);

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

// Memory a file's buffers took is kept for the next file's rather than handed back to the system
// and taken again (each file's few buffers of 150 KB would otherwise cost a page fault per page).
void keepMemoryForReuse();

// Interrupts are taken by one thread of their own, which removes every temporary file not yet
// renamed, then ends the process as the interrupt ends it; from the moment one is taken no file is
// started and the process ends by it, never by a status of its own.
void watchInterrupts();
bool interruptTaken();
// What an interrupt does first, before it removes the temporary files and ends the process (a run
// writes the report's rows of the files done). Set by the run for as long as it runs; an empty one
// clears it.
void onInterrupt(std::function<void()> action);
// Ends the process with the status, unless an interrupt was taken: then it ends by that.
[[noreturn]] void endProcess(int status);

// How many files the process may hold open at once; on POSIX the soft limit is first raised as far
// as the hard limit allows (65536 at most), since each output waiting for its input to settle holds
// one.
std::size_t openFilesLimit();

// The processors the run may use, at least one: one job on each by default, four at most.
unsigned processorCount();

// A short mark of this machine's name.
std::string hostMark();

}  // namespace kelbar::batch
