// Identifying a file: the same opening, lead test and record checks as a conversion, for every layout.
#include "identify/identification.h"

#include "identify/what_follows.h"
#include "units/memory_file_system.h"

namespace kelbar {
namespace {

constexpr std::int16_t unit = 10;

ErrorCondition conditionOf(int iostat) { return static_cast<ErrorCondition>(iostat); }

}  // namespace

// Fills bodies, when given, only for a file that is whole in some layout. They are appended to
// what the caller passes in, so it should start out empty.
Identification identifyFile(UnitTable& table, const std::string& name, RecordBodies* bodies) {
  Identification result;
  // The first layout in which the file is whole wins. One whose lead matches but whose records
  // fail does not end the search; the next is still tried.
  for (const LayoutType layout : {LayoutType::liantRm, LayoutType::microway, LayoutType::microsoft, LayoutType::lahey}) {
    WeatherInput input(table, unit, layout, true);
    const InputOpening opening = input.open(name);
    // A file shorter than the lead bytes has none to match; any other failure ends the identification.
    if (opening.iostat > 0) {
      result.problem = conditionOf(opening.iostat);
      break;
    }
    if (opening.iostat == 0) result.leadValue = opening.leadValue;
    if (opening.iostat == 0 && opening.leadMatched) {
      result.leadMatch = layout;
      WeatherRecord record;
      std::vector<Identification::LongRecord> longRecords;
      int r = 1;
      for (; r <= weatherRecordsPerFile; ++r) {
        const RecordFault fault = input.read(record);
        // A failed read says nothing about the layout, so it becomes the result's problem and ends
        // the search, while any other fault rules out this layout alone.
        if (fault == RecordFault::readFailed) {
          result.problem = ErrorCondition::readFailed;
          break;
        }
        if (fault != RecordFault::none) {
          result.failedRecord = r;
          result.fault = fault;
          break;
        }
        if (r == 1) result.firstRecord = record;
        if (bodies) bodies->append(reinterpret_cast<const char*>(record.bytes.data()), record.bytes.size());
        if (const Unit* read = table.find(unit); layout == LayoutType::microsoft && read->lastRecordBytes > record.bytes.size())
          longRecords.push_back({r, read->lastRecordBytes});
      }
      // Only a loop that ran out without a break gets here: with 24 records, r is then 25.
      if (r > weatherRecordsPerFile) {
        // Taken while the unit is still open at the end of the last record; whatFollows is then
        // handed the same unit, closed.
        const UnitTable::FollowingBytes rest = table.bytesFollowing(unit);
        table.close(unit, true);
        const std::optional<Following> after =
            rest.failure == ErrorCondition::none ? whatFollows(table, unit, name, layout, rest) : std::nullopt;
        if (after) {
          result.wholeLayout = layout;
          result.afterRecords = *after;
          result.longRecords = std::move(longRecords);
        } else {
          result.problem = rest.failure == ErrorCondition::none ? ErrorCondition::readFailed : rest.failure;
        }
      }
    }
    // Each layout opens the same unit number, so it must be closed before the next turn, also
    // after a fault.
    table.close(unit, true);
    if (bodies && !result.wholeLayout) bodies->clear();
    if (result.problem != ErrorCondition::none || result.wholeLayout) break;
  }
  return result;
}

Identification identifyBytes(std::vector<std::byte>& bytes, RecordBodies* bodies) {
  const std::string name{memoryInputName};
  MemoryFileSystem fs;
  fs.files[name] = std::move(bytes);
  Identification result;
  {
    // The inner scope destroys the table, which works on fs, before the bytes are moved back out
    // to the caller.
    NoFileNamePrompt prompt;
    UnitTable table(fs, prompt);
    if (bodies) bodies->reserve(weatherRecordsPerFile * weatherRecordSize);
    result = identifyFile(table, name, bodies);
  }
  bytes = std::move(fs.files[name]);
  return result;
}

// The other overload moves its vector's contents away and back, which a read-only view cannot
// allow, hence the copy.
Identification identifyBytes(std::string_view bytes) {
  const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
  std::vector<std::byte> copy(data, data + bytes.size());
  return identifyBytes(copy);
}

}  // namespace kelbar
