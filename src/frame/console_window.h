// The console window a program may have alone: started from Explorer, the window is the program's
// own and closes with it, so its last lines would vanish unread.
#pragma once

#include <string_view>

namespace kelbar {

// What the process finds at its end about its console.
struct ConsoleAtExit {
  unsigned processesOnConsole = 0;  // processes attached to its console, itself included; 0 for none
  bool inputIsConsole = false;      // standard input is the console's keyboard
  bool outputIsConsole = false;     // standard output is the console's window
};

// Whether the program ends by asking for a key: only when it is the one process on its console (a
// window opened for it), never when a command prompt, PowerShell or a script shares the console, and
// only when the key can be read from and the request shown in that window.
bool waitsForKeyAtExit(const ConsoleAtExit& console);

// The request, shown on the last line of the window.
inline constexpr std::string_view keyToCloseText = "Press any key to close this window.";

}  // namespace kelbar
