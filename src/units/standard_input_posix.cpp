// Standard input on POSIX, read byte by byte.
#include <cerrno>
#include <unistd.h>

#include "units/standard_input.h"

namespace kelbar {

std::optional<std::string> readStandardInputLine() {
  std::string line;
  for (;;) {
    char c;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (line.empty()) return std::nullopt;
      break;
    }
    if (c == '\n') break;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace kelbar
