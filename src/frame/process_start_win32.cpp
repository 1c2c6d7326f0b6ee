// Process start on Windows: the C runtime's streams in binary mode, so that a line end is the LF or
// CR LF the program wrote and nothing else; the console's Ctrl-C and Ctrl-Break caught; and a
// console window the program has alone held open at its end until a key is pressed.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

#include "frame/console_window.h"
#include "frame/interrupt.h"
#include "frame/process_start.h"
#include "frame/system_win32.h"

namespace kelbar {
namespace {

// Run by the C runtime as the process ends, after every line the program wrote (kelbar's and
// kelbar-inspect's exits all end through exit or main's return), or by kelbar-batch's end, which
// ends the process without the C runtime.
void waitForKeyInLoneWindow() {
  static std::atomic<bool> done{false};
  if (done.exchange(true)) return;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE), output = GetStdHandle(STD_OUTPUT_HANDLE);
  DWORD mode = 0;
  DWORD processes[2];
  ConsoleAtExit console;
  console.processesOnConsole = GetConsoleProcessList(processes, 2);  // the count, even past 2
  console.inputIsConsole = GetConsoleMode(input, &mode) != 0;
  console.outputIsConsole = GetConsoleMode(output, &mode) != 0;
  if (!waitsForKeyAtExit(console)) return;
  const std::wstring text = toWide(keyToCloseText).value_or(L"");
  DWORD written = 0;
  WriteConsoleW(output, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  FlushConsoleInputBuffer(input);  // keys typed while the program ran do not close the window
  for (;;) {
    INPUT_RECORD record;
    DWORD read = 0;
    if (!ReadConsoleInputW(input, &record, 1, &read) || read == 0) return;
    if (record.EventType == KEY_EVENT && record.Event.KeyEvent.bKeyDown) return;
  }
}

}  // namespace

void prepareConversionProcess() {
  // Closed standard handles are never reused by the system for files: nothing to guard.
  installInterruptHandlers();
  std::atexit(&waitForKeyInLoneWindow);
}

void prepareInspectionProcess() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  std::atexit(&waitForKeyInLoneWindow);
}

void holdLoneWindowOpen() { waitForKeyInLoneWindow(); }

}  // namespace kelbar
