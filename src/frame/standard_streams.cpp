// Standard descriptor guard.
#include "frame/standard_streams.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace kelbar {

void guardStandardStreams() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open returns the lowest free descriptor, which is this one.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null != fd && null >= 0) ::close(null);
  }
}

}  // namespace kelbar
