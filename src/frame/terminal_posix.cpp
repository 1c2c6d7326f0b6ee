// Whether a standard stream is a terminal, on POSIX.
#include <unistd.h>

#include "frame/terminal_text.h"

namespace kelbar {

bool isTerminal(int stream) { return ::isatty(stream) == 1; }

}  // namespace kelbar
