// A byte sink on a standard stream, by its platform number: every byte of a put is written to the
// run's stream (frame/run_streams), which is the process's own unless the run keeps its output.
#pragma once

#include "console/byte_sink.h"

namespace kelbar {

class FdSink final : public ByteSink {
 public:
  explicit FdSink(int fd) : fd_(fd) {}
  ErrorCondition put(std::string_view bytes) override;

 private:
  int fd_;
};

}  // namespace kelbar
