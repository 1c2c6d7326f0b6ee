// A byte sink on one of the run's standard streams (frame/run_streams), named by its platform
// number: the process's own stream, unless the run keeps its output for its maker.
#pragma once

#include "console/byte_sink.h"

namespace kelbar {

class RunStreamSink final : public ByteSink {
 public:
  explicit RunStreamSink(int stream) : stream_(stream) {}
  ErrorCondition put(std::string_view bytes) override;

 private:
  int stream_;  // platform::standardOutput or platform::standardError
};

}  // namespace kelbar
