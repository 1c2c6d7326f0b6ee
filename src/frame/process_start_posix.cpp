// Process start on POSIX.
#include "frame/process_start.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

#include "frame/interrupt.h"

namespace kelbar {
namespace {

// A closed standard descriptor would be handed to the next file opened, and console text or a
// report would then be written into that file. Each closed one gets /dev/null, opened read-only,
// so writes to it still fail and reads meet the end of input, as on the closed descriptor.
void guardStandardDescriptors() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // open returns the lowest free descriptor, which is this one.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null != fd && null >= 0) ::close(null);
  }
}

}  // namespace

void prepareConversionProcess() {
  guardStandardDescriptors();
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  installInterruptHandlers();
}

void prepareInspectionProcess() {}

}  // namespace kelbar
