// A run's own writes to its standard output and standard error (the stop message, run-time error
// reports, the console, the file-name prompt). They reach the process's streams, unless the run
// keeps its output for its maker (RunEdges::streams): a program that converts many files at once
// runs each conversion in memory on a thread of its own, and no run may write to the streams of
// the process.
#pragma once

#include <cstddef>
#include <string_view>

#include "frame/raw_output.h"

namespace kelbar {

class RunStreams {
 public:
  virtual ~RunStreams() = default;
  // Every byte, or how far it got and why not, as writeWhole answers.
  virtual WriteOutcome write(int stream, const void* bytes, std::size_t size) = 0;
};

// Whether the current run keeps its streams.
bool runStreamsKept();

// Writes to the run's standard stream (platform::standardOutput or platform::standardError).
WriteOutcome writeRunStream(int stream, const void* bytes, std::size_t size);
// The same, where a failure changes nothing.
void writeRunStreamIgnoringResult(int stream, std::string_view bytes);

}  // namespace kelbar
