// The system's own error values, as each platform has them, for tests that walk their translation.
#pragma once

#include <span>

namespace kelbar::testing {

struct Cause {
  int error;     // errno, or a Windows error code
  int expected;  // the error number it becomes
  const char* reason = "";  // what an OPEN's report shows in place of the number's message, if anything
};

// What the last opening attempt met, and the number OPEN reports.
std::span<const Cause> openCauses();
// Why a write failed, and the number WRITE reports.
std::span<const Cause> writeCauses();

int fullDeviceError();  // no space left
int ioError();          // the device failed

}  // namespace kelbar::testing
