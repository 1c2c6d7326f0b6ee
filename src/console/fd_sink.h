// A byte sink on a descriptor (the standard streams by their platform numbers): every byte of a put
// is written, through the writer loop of frame/raw_output.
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
