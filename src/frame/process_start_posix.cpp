// Process start on POSIX.
#include "frame/process_start.h"

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "frame/interrupt.h"

namespace kelbar {
namespace {

// A closed standard descriptor would be handed to the next file opened, and console text or a
// report would then be written into that file. Each closed one gets /dev/null, opened read-only,
// so writes to it still fail and reads meet the end of input, as on the closed descriptor.
// One poll, which waits for nothing, tells all three: a closed descriptor answers POLLNVAL.
void guardStandardDescriptors() {
  pollfd standard[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}};
  if (::poll(standard, 3, 0) < 0) return;
  for (const pollfd& p : standard) {
    if ((p.revents & POLLNVAL) == 0) continue;
    // open returns the lowest free descriptor, which is this one.
    const int null = ::open("/dev/null", O_RDONLY);
    if (null != p.fd && null >= 0) ::close(null);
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

// No program of this system has a window of its own.
void holdLoneWindowOpen() {}

}  // namespace kelbar
