// The run's standard streams: the process's own unless the current run keeps its own.
#include "frame/run_streams.h"

#include "frame/run.h"

namespace kelbar {
namespace {

RunStreams* keptStreams() {
  const Run* run = currentRun();
  return run != nullptr ? run->edges.streams : nullptr;
}

}  // namespace

bool runStreamsKept() { return keptStreams() != nullptr; }

WriteOutcome writeRunStream(int stream, const void* bytes, std::size_t size) {
  if (RunStreams* streams = keptStreams()) return streams->write(stream, bytes, size);
  return writeWhole(stream, bytes, size);
}

void writeRunStreamIgnoringResult(int stream, std::string_view bytes) {
  (void)writeRunStream(stream, bytes.data(), bytes.size());
}

}  // namespace kelbar
