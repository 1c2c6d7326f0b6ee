// Console bytes written to the run's stream, a short write taken as a failure.
#include "console/run_stream_sink.h"

#include "frame/run_streams.h"
#include "frame/system_errors.h"

namespace kelbar {

ErrorCondition RunStreamSink::put(std::string_view bytes) {
  const WriteOutcome outcome = writeRunStream(stream_, bytes.data(), bytes.size());
  if (outcome.error != 0) return writeFailureCondition(outcome.error);
  if (outcome.written < bytes.size()) return writeFailureCondition(0);
  return ErrorCondition::none;
}

}  // namespace kelbar
