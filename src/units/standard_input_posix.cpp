// Standard input on POSIX, read byte by byte.
#include <cerrno>
#include <unistd.h>

#include "units/standard_input.h"

namespace kelbar {

std::optional<std::string> readStandardInputLine() {
  return lineOf([](char& c) {
    ssize_t n;
    do n = ::read(STDIN_FILENO, &c, 1);
    while (n < 0 && errno == EINTR);
    return n == 1;
  });
}

}  // namespace kelbar
