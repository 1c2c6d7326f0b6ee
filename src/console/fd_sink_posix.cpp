// File descriptor sink.
#include "console/fd_sink.h"

#include <cerrno>
#include <unistd.h>

#include "frame/system_errors.h"

namespace kelbar {

ErrorCondition FdSink::put(std::string_view bytes) {
  if (bytes.empty()) return ErrorCondition::none;
  ssize_t n;
  // An EINTR failure means no byte was written, so repeating the call sends nothing twice.
  do n = ::write(fd_, bytes.data(), bytes.size());
  while (n < 0 && errno == EINTR);
  if (n < 0) return writeFailureCondition(errno);
  // A short write sets no errno, hence the 0.
  if (static_cast<std::size_t>(n) < bytes.size()) return writeFailureCondition(0);
  return ErrorCondition::none;
}

}  // namespace kelbar
