// What converting a file must give, worked out from the file's bytes alone, apart from the
// program: the test's own reading of the four layouts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "end_to_end/weather_files.h"

namespace kelbar::testing {

struct Expected {
  enum class End { tooShortForLead, headerError, recordError, completed } end;
  std::int32_t leadValue = 0;  // headerError
  int failedRecord = 0;        // recordError: 1 to 24
  std::vector<Body> records;   // the records read whole before the end
};

Expected expectConversion(const std::string& file, int declaredLayout);

}  // namespace kelbar::testing
