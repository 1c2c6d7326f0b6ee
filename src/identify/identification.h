// What a weather file is: the layout in which all 24 records are whole, or where it fails.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/weather_input.h"
#include "frame/error_condition.h"

namespace kelbar {

// What follows the 24th record of a whole file, judged by its first bytes.
enum class FollowingKind {
  nothing,         // no byte; for layout 3, no byte or only the end marker
  furtherRecord,   // they start with a further whole record of the layout
  cutRecord,       // a further record that starts as the layout's records do, cut short
  otherBytes,      // bytes that are no further record (for layout 3, nor the end marker)
  afterEndMarker,  // layout 3: the end marker, then more bytes
};

struct Following {
  FollowingKind kind = FollowingKind::nothing;
  std::uint64_t bytes = 0;  // after the 24th record, not counting a layout-3 end marker right after it
  bool endMarkerMissing = false;  // layout 3, nothing at all: the end marker that kelbar writes is not there
};

struct Identification {
  ErrorCondition problem = ErrorCondition::none;  // the file could not be opened or read
  std::optional<LayoutType> leadMatch;            // the layout whose lead bytes the file has
  std::optional<LayoutType> wholeLayout;          // the layout in which all 24 records are whole
  int failedRecord = 0;                           // otherwise the first record that fails there
  RecordFault fault = RecordFault::none;
  std::optional<std::int32_t> leadValue;  // the first four bytes, when the file has them
  WeatherRecord firstRecord;  // record 1, once it has been read whole: the header
  Following afterRecords;  // what follows the 24th record of a whole file
  // Layout 3: the records of a whole file that hold more than 6200 bytes, whose rest kelbar drops.
  struct LongRecord {
    int record;
    std::uint64_t bytes;
  };
  std::vector<LongRecord> longRecords;
};

// The bodies of a file's 24 records end to end: binary weather data, bytes of any value, held in a
// string for its cheap comparison and views. Never text to show.
using RecordBodies = std::string;

// Reads the file against each of the four layouts, on unit 10 of the table. With bodies, a whole
// file's 24 record bodies are kept there, in order, as the reading met them.
Identification identifyFile(UnitTable& table, const std::string& name, RecordBodies* bodies = nullptr);

// Bytes held in memory identified as a file of them would be (kelbar-inspect's reading of a
// stream). The bytes are lent to the reading and handed back unchanged.
Identification identifyBytes(std::vector<std::byte>& bytes, RecordBodies* bodies = nullptr);
Identification identifyBytes(std::string_view bytes);

}  // namespace kelbar
