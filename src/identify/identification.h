// What a weather file is: the layout in which all 24 records are whole, or where it fails.
#pragma once

#include <optional>
#include <string>

#include "convert/weather_input.h"
#include "frame/error_condition.h"

namespace kelbar {

struct Identification {
  ErrorCondition problem = ErrorCondition::none;  // the file could not be opened or read
  std::optional<LayoutType> leadMatch;            // the layout whose lead bytes the file has
  std::optional<LayoutType> whole;                // the layout in which all 24 records are whole
  int failedRecord = 0;                           // otherwise the first record that fails there
  RecordFault fault = RecordFault::none;
  std::optional<std::int32_t> leadValue;  // the first four bytes, when the file has them
  WeatherRecord first;
  bool goesOn = false;  // bytes after the 24th record
};

// Reads the file against each of the four layouts, on unit 10 of the table.
Identification identifyFile(UnitTable& table, const std::string& name);

}  // namespace kelbar
