// Interrupts on Windows: Ctrl-C, Ctrl-Break and the console window's closing remove the files this
// run created, through the run's own handles, then let the system end the process as it would.
#include <io.h>
#include <windows.h>

#include <array>
#include <atomic>

#include "frame/interrupt.h"

namespace kelbar {
namespace {

// The handler runs on a thread of its own: each entry is published whole and taken back at once.
std::array<std::atomic<long>, 32> watched{};  // C runtime descriptors; 0 for a free entry

}  // namespace

void removeCreatedFiles() {
  for (auto& entry : watched) {
    const long fd = entry.exchange(0);
    if (fd <= 0) continue;
    const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(static_cast<int>(fd)));
    if (handle == INVALID_HANDLE_VALUE) continue;
    // By the handle the run opened: the file it created, wherever it is, and nothing else.
    FILE_DISPOSITION_INFO disposition{TRUE};
    SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition);
  }
}

namespace {

BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) removeCreatedFiles();
  return FALSE;  // the system's own handler then ends the process
}

}  // namespace

void installInterruptHandlers() { SetConsoleCtrlHandler(&onControl, TRUE); }

void watchCreatedFile(long handle, const std::string&) {
  for (auto& entry : watched) {
    long free = 0;
    if (entry.compare_exchange_strong(free, handle)) return;
  }
}

void forgetCreatedFile(long handle) {
  for (auto& entry : watched) {
    long same = handle;
    entry.compare_exchange_strong(same, 0);
  }
}

}  // namespace kelbar
