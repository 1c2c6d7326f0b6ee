// File descriptor sink.
#include "console/fd_sink.h"

#include "frame/run_streams.h"
#include "frame/system_errors.h"

namespace kelbar {

ErrorCondition FdSink::put(std::string_view bytes) {
  const WriteOutcome outcome = writeRunStream(fd_, bytes.data(), bytes.size());
  if (outcome.error != 0) return writeFailureCondition(outcome.error);
  if (outcome.written < bytes.size()) return writeFailureCondition(0);
  return ErrorCondition::none;
}

}  // namespace kelbar
