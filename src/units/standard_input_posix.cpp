// Standard input on POSIX. An input that can be positioned (a file, /dev/zero) is read in blocks
// and put back right after the line; any other (a terminal, a pipe) is read a byte at a time, so
// that nothing after the line is taken from it. A non-blocking input is waited for.
#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "frame/platform.h"
#include "units/standard_input.h"

namespace kelbar {
namespace {

class InputBytes {
 public:
  explicit InputBytes(std::size_t blockSize) : blockSize_(blockSize) {}

  bool next(char& c) {
    if (next_ == fill_ && !refill()) return false;
    c = block_[next_++];
    return true;
  }
  std::size_t unused() const { return fill_ - next_; }

 private:
  bool refill() {
    for (;;) {
      const ssize_t n = ::read(STDIN_FILENO, block_, blockSize_);
      if (n >= 0) {
        fill_ = static_cast<std::size_t>(n);
        next_ = 0;
        return n > 0;
      }
      if (errno == EINTR) continue;
      if (errno != EAGAIN && errno != EWOULDBLOCK) return false;
      // Made non-blocking by whoever opened it: wait for a byte, as the writer loop waits for room.
      pollfd wanted{STDIN_FILENO, POLLIN, 0};
      while (::poll(&wanted, 1, -1) < 0)
        if (errno != EINTR) return false;
    }
  }

  char block_[4096];
  std::size_t blockSize_;
  std::size_t fill_ = 0;
  std::size_t next_ = 0;
};

}  // namespace

std::optional<std::string> readStandardInputLine() {
  const bool positionable = ::lseek(STDIN_FILENO, 0, SEEK_CUR) >= 0;
  InputBytes bytes(positionable ? 4096 : 1);
  std::optional<std::string> line = lineOf([&](char& c) { return bytes.next(c); }, platform::longestFileName);
  if (bytes.unused() > 0) ::lseek(STDIN_FILENO, -static_cast<off_t>(bytes.unused()), SEEK_CUR);
  return line;
}

}  // namespace kelbar
