// The run's standard streams: the process's own unless this thread's runs keep theirs.
#include "frame/run_streams.h"

namespace kelbar {
namespace {

thread_local RunStreams* runStreams = nullptr;

}  // namespace

void setRunStreams(RunStreams* streams) { runStreams = streams; }

bool runStreamsKept() { return runStreams != nullptr; }

WriteOutcome writeRunStream(int stream, const void* bytes, std::size_t size) {
  if (runStreams != nullptr) return runStreams->write(stream, bytes, size);
  return writeWhole(stream, bytes, size);
}

void writeRunStreamIgnoringResult(int stream, std::string_view bytes) {
  (void)writeRunStream(stream, bytes.data(), bytes.size());
}

}  // namespace kelbar
