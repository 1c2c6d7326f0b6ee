// Whether a standard stream is a terminal, on Windows: a console, which may take VT sequences.
#include "frame/system_win32.h"
#include "frame/terminal_text.h"

namespace kelbar {

bool isTerminal(int stream) {
  DWORD mode = 0;
  return GetConsoleMode(standardHandle(stream), &mode) != 0;
}

}  // namespace kelbar
