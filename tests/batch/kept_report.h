// kelbar-batch's report in memory, for tests: its bytes kept, and a write or the closing that fails
// on demand.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "batch/report_file.h"

namespace kelbar::batch::testing {

// Writes fail from the one numbered failFrom on (0 the first) with error; the closing fails with
// closeError. Error values are the system's own (disk_errors.h).
class KeptReport final : public ReportSink {
 public:
  explicit KeptReport(std::size_t failFrom = ~std::size_t{0}, int error = 0, int closeError = 0)
      : failFrom_(failFrom), error_(error), closeError_(closeError) {}
  int write(std::string_view text) override {
    if (writes++ >= failFrom_) return error_;
    kept += text;
    return 0;
  }
  int close() override { return closeError_; }

  std::string kept;
  std::size_t writes = 0;  // attempted, the failed ones too

 private:
  std::size_t failFrom_;
  int error_, closeError_;
};

}  // namespace kelbar::batch::testing
