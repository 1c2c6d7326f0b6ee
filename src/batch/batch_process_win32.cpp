// kelbar-batch's process on Windows: its console control events, its memory, its open files, its
// processors and the machine's name.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <functional>
#include <mutex>

#include "batch/batch_process.h"
#include "batch/system_disk.h"
#include "batch/temporary_files.h"
#include "frame/process_start.h"
#include "frame/system_win32.h"

namespace kelbar::batch {
namespace {

// The end of the process: an interrupt taken holds it, so that the process ends by that event.
// The process's, as the control handler, which is no run's, reads them.
std::mutex ending;
std::atomic<bool> interrupted{false};
std::function<void()> beforeTheEnd;  // the run's, set and read with `ending` held

BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    ending.lock();  // never unlocked: a run that is ending now ends with its status, any other by this event
    interrupted = true;
    if (beforeTheEnd) beforeTheEnd();
    removeTemporariesForGood(removeHeldTemporary);
    // Ended here with the status the system's own handler gives (as kelbar ends on Ctrl-C), but
    // without its ExitProcess: that stops the other threads wherever they are and then runs the
    // libraries' own ends, which wait for good on a lock that a stopped job held (seen under Wine
    // on a busy machine). Every output is whole or removed by now; nothing is left to flush.
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(STATUS_CONTROL_C_EXIT));
  }
  return FALSE;
}

}  // namespace

// The Windows heap under malloc has no setting like glibc's trim and mmap thresholds: it keeps
// blocks of a file's size (well below the size it maps by itself) in its own segments.
void keepMemoryForReuse() {}

// Handles are the process's own to open by the million.
std::size_t openFilesLimit() { return 65536; }

void watchInterrupts() { SetConsoleCtrlHandler(&onControl, TRUE); }

bool interruptTaken() { return interrupted; }

void onInterrupt(std::function<void()> action) {
  const std::lock_guard<std::mutex> held(ending);
  beforeTheEnd = std::move(action);
}

void endProcess(int status) {
  // A window the run has alone stays open until a key is pressed, as kelbar's and kelbar-inspect's
  // do (ExitProcess skips the C runtime's end, which holds theirs). Before the end is held: Ctrl-C
  // at the request ends the process as it ends any run.
  std::fflush(nullptr);
  holdLoneWindowOpen();
  ending.lock();  // held while the process ends, so that an interrupt taken now waits for it
  std::fflush(nullptr);
  ExitProcess(static_cast<UINT>(status));
}

unsigned processorCount() {
  const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return n == 0 ? 1 : static_cast<unsigned>(n);
}

std::string machineName() {
  wchar_t name[MAX_COMPUTERNAME_LENGTH + 1] = {};
  DWORD size = MAX_COMPUTERNAME_LENGTH + 1;
  return GetComputerNameW(name, &size) ? toUtf8(std::wstring(name, size)).value_or(std::string()) : std::string();
}

}  // namespace kelbar::batch
