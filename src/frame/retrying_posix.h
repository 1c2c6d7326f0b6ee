// A POSIX call made again while a signal interrupts it (EINTR): for the POSIX files only.
#pragma once

#include <cerrno>

namespace kelbar {

// The call's result, which is negative (errno set) only for a failure other than an interruption.
template <typename Call>
long retrying(Call call) {
  long result;
  do result = static_cast<long>(call());
  while (result < 0 && errno == EINTR);
  return result;
}

}  // namespace kelbar
