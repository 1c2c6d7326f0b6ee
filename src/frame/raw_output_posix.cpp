// The writer loop on POSIX. A pipe write cut short by a stopped and continued process, or a
// non-blocking pipe that is full, is not a failure: the rest is written once the pipe has room.
#include "frame/raw_output.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

namespace kelbar {

WriteOutcome writeWhole(int fd, const void* bytes, std::size_t size) {
  const char* next = static_cast<const char*>(bytes);
  std::size_t written = 0;
  while (written < size) {
    const ssize_t n = ::write(fd, next + written, size - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
      continue;
    }
    if (n == 0) return {written, 0};
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EWOULDBLOCK) return {written, errno};
    // A descriptor its opener made non-blocking: wait until it takes bytes again (or fails, which
    // the next write then reports).
    pollfd wanted{fd, POLLOUT, 0};
    while (::poll(&wanted, 1, -1) < 0)
      if (errno != EINTR) return {written, errno};
  }
  return {written, 0};
}

void writeIgnoringResult(int stream, std::string_view bytes) { writeWhole(stream, bytes.data(), bytes.size()); }

}  // namespace kelbar
