// The decision to hold a lone console window open at the end.
#include "frame/console_window.h"

namespace kelbar {

bool waitsForKeyAtExit(const ConsoleAtExit& console) {
  return console.processesOnConsole == 1 && console.inputIsConsole && console.outputIsConsole;
}

}  // namespace kelbar
