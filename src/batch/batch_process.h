// What kelbar-batch's process does once (batch_process_linux.cpp, batch_process_win32.cpp): its
// interrupts, its memory, its open files, its processors and the mark of its machine.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace kelbar::batch {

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

// The processors the run may use, at least one. A run starts one job on each by default, and at
// most jobsPerProcessor on each (batch_run.cpp) whatever --jobs asks.
unsigned processorCount();

// A short mark of this machine's name: eight hexadecimal digits of its hash, the same each run; "host"
// when the system gives no name.
std::string hostMark();
// The machine's name as the system gives it; empty when it gives none.
std::string machineName();

}  // namespace kelbar::batch
