// Reading weather files.
#include "convert/weather_input.h"

#include <array>
#include <chrono>
#include <thread>

#include "frame/error_condition.h"

namespace kelbar {
namespace {

RecordFault faultOf(int iostat) {
  switch (iostat) {
    case 0: return RecordFault::none;
    case -1: return RecordFault::endOfFile;
    case errorNumber(ErrorCondition::recordTooShort): return RecordFault::shortRecord;
    case errorNumber(ErrorCondition::notUnformattedLayout): return RecordFault::damagedBlock;
    default: return RecordFault::readFailed;
  }
}

}  // namespace

InputOpening WeatherInput::open(const std::string& name) {
  InputOpening result;
  result.iostat = table_.open(unit_, name, UnitForm::BINARY, UnitStatus::OLD, statusWanted_);
  if (result.iostat != 0) return result;
  atOpening_ = table_.fileState(unit_);
  // A stream could not go back to its start after its lead bytes are read: it is refused by the
  // rewind before any byte is awaited, so that a FIFO without a writer never holds the run.
  if (table_.isStream(unit_)) {
    result.iostat = table_.rewind(unit_, statusWanted_);
    if (result.iostat != 0) return result;
  }
  std::array<std::byte, 4> lead{};
  const TransferItem leadItem[] = {{lead.data(), lead.size()}};
  result.iostat = table_.read(unit_, leadItem, statusWanted_);
  if (result.iostat != 0) return result;
  result.leadValue = leadValueOf(lead);
  result.leadMatched = leadBytesMatch(layout_, lead);
  if (!result.leadMatched) return result;
  // Back to the start: an input that cannot go there (a pipe) has lost the bytes read so far.
  result.iostat = table_.rewind(unit_, statusWanted_);
  if (result.iostat != 0) return result;
  if (layout_ == LayoutType::microsoft) {
    // The unformatted reader checks the lead byte itself, from the start of the file; reopened,
    // the file starts there only because the rewind has shown it can.
    // The records are read from this opening, which may be another file (a blank name is asked
    // for again): the starting state is taken here, so that only a change while they are read
    // counts.
    result.iostat = table_.close(unit_, statusWanted_);
    if (result.iostat == 0) result.iostat = table_.open(unit_, name, UnitForm::UNFORMATTED, UnitStatus::OLD, statusWanted_);
    if (result.iostat == 0) atOpening_ = table_.fileState(unit_);
    return result;
  }
  if (layout_ == LayoutType::lahey) {
    std::byte leadByte{};
    const TransferItem skip[] = {{&leadByte, 1}};
    result.iostat = table_.read(unit_, skip, statusWanted_);
  }
  return result;
}

bool WeatherInput::unchanged() {
  const std::optional<FileState> now = table_.fileState(unit_);
  return atOpening_ == now;
}

bool WeatherInput::readsTheSameAgain(std::span<const WeatherRecord> records) {
  if (!stateKnown() || !table_.recentlyChanged(unit_)) return true;
  // Longer than any tick of the clock that stamps the times, and long enough for a program that
  // writes the file record by record to write one meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  if (!unchanged() || table_.rewind(unit_, true) != 0) return false;
  if (layout_ == LayoutType::lahey) {
    std::byte leadByte{};
    const TransferItem skip[] = {{&leadByte, 1}};
    if (table_.read(unit_, skip, true) != 0) return false;
  }
  WeatherRecord again;
  for (const WeatherRecord& record : records)
    if (read(again) != RecordFault::none || again.bytes != record.bytes) return false;
  return unchanged();
}

RecordFault WeatherInput::read(WeatherRecord& record) {
  if (layout_ == LayoutType::microsoft) {
    const TransferItem items[] = {{record.bytes.data(), record.bytes.size()}};
    return faultOf(table_.read(unit_, items, true));
  }
  const std::size_t markerSize = recordMarkersOf(layout_).size;
  std::array<std::byte, 4> leading{}, trailing{};
  const TransferItem items[] = {{leading.data(), markerSize}, {record.bytes.data(), record.bytes.size()},
                                {trailing.data(), markerSize}};
  if (const RecordFault fault = faultOf(table_.read(unit_, items, true)); fault != RecordFault::none) return fault;
  if (!recordMarkersValid(layout_, std::span(leading).first(markerSize), std::span(trailing).first(markerSize)))
    return RecordFault::markerMismatch;
  return RecordFault::none;
}

}  // namespace kelbar
