// The input side of a conversion: open the weather file on a unit, test its lead bytes against the
// declared layout, position it before its first record, and read records one READ at a time with
// the layout's checks. kelbar and kelbar-inspect both read weather files through this.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "convert/layouts.h"
#include "convert/weather_record.h"
#include "units/unit_table.h"

namespace kelbar {

// Why a record failed its checks.
enum class RecordFault { none, endOfFile, markerMismatch, shortRecord, damagedBlock, readFailed };

struct InputOpening {
  int iostat = 0;  // of the statement that failed (only when the statements were asked for one)
  bool leadMatched = false;
  std::int32_t leadValue = 0;  // the first four bytes, little-endian
};

class WeatherInput {
 public:
  // Without statusWanted the opening statements end the run on failure, as kelbar's do.
  WeatherInput(UnitTable& table, std::int16_t unit, LayoutType layout, bool statusWanted)
      : table_(table), unit_(unit), layout_(layout), statusWanted_(statusWanted) {}

  InputOpening open(const std::string& name);
  // One READ with a status, then the checks of the layout.
  RecordFault read(WeatherRecord& record);
  // Whether the input is still the file it was at the opening its records are read from, with the
  // same size and times (true where the file system cannot tell).
  bool unchanged();
  // Whether the records read are what the input holds once it has had a moment to settle: when its
  // times are too recent to show that no program still writes it, it is read again after a short
  // wait and compared, record by record; otherwise there is nothing to doubt.
  bool readsTheSameAgain(std::span<const WeatherRecord> records);
  // Whether the file system tells the input's state, so that its records may be needed again
  // (a file held in memory, which nothing else can change, never is).
  bool stateKnown() const { return atOpening_.has_value(); }

 private:
  UnitTable& table_;
  std::int16_t unit_;
  LayoutType layout_;
  bool statusWanted_;
  std::optional<FileState> atOpening_;
};

}  // namespace kelbar
