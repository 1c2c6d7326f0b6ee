// Interrupts on Windows: Ctrl-C, Ctrl-Break and the console window's closing remove the files this
// run created, through the run's own handles, then let the system end the process as it would.
#include <io.h>
#include <windows.h>

#include <array>

#include "frame/interrupt.h"

namespace kelbar {
namespace {

// The handler runs on a thread of its own, while the run goes on: the table, a file's creation and
// its record, and the forgetting before a close all happen under this lock. The handler keeps it
// once taken, so that nothing is created or closed after the removal, until the process ends. Both
// the process's, as the handler, given nothing but the event, reads them.
SRWLOCK lock = SRWLOCK_INIT;
std::array<long, 32> watched{};  // C runtime descriptors; 0 for a free entry

BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    AcquireSRWLockExclusive(&lock);
    removeCreatedFiles();
  }
  return FALSE;  // the system's own handler then ends the process
}

}  // namespace

void removeCreatedFiles() {
  for (long& entry : watched) {
    const long fd = entry;
    entry = 0;
    if (fd <= 0) continue;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(fd)));
    if (handle == INVALID_HANDLE_VALUE) continue;
    // By the handle the run opened: the file it created, wherever it is, and nothing else.
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  }
}

void installInterruptHandlers() { SetConsoleCtrlHandler(&onControl, TRUE); }

InterruptsHeldBack::InterruptsHeldBack() { AcquireSRWLockExclusive(&lock); }

InterruptsHeldBack::~InterruptsHeldBack() { ReleaseSRWLockExclusive(&lock); }

// Called while interrupts are held back.
void watchCreatedFile(long handle, const std::string&) {
  for (long& entry : watched) {
    if (entry != 0) continue;
    entry = handle;
    return;
  }
}

void forgetCreatedFile(long handle) {
  const InterruptsHeldBack held;
  for (long& entry : watched)
    if (entry == handle) entry = 0;
}

}  // namespace kelbar
