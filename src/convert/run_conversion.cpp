// The run sequence.
#include "convert/run_conversion.h"

#include <array>
#include <string>
#include <vector>

#include "console/console.h"
#include "convert/layouts.h"
#include "convert/messages.h"
#include "convert/weather_input.h"
#include "frame/arguments.h"
#include "frame/platform.h"
#include "frame/program_exit.h"
#include "frame/run_time_error.h"
#include "units/unit_statements.h"
#include "units/unit_table.h"

namespace kelbar {
namespace {

constexpr std::int16_t inputUnit = 10;
constexpr std::int16_t outputUnit = 11;

[[noreturn]] void usage() {
  writeFormatted(usageMessage);
  stopProgram();
}

// Arguments 1 and 3: a missing one sends the run to the usage text, a bad one adds the type error.
LayoutType typeArgument(std::int16_t n, std::int32_t which) {
  std::array<char, 4> field{};
  std::int16_t status = 0;
  getArgument(n, field, status);
  if (status < 0) usage();
  const std::optional<LayoutType> layout = layoutFromTypeField(field);
  if (!layout) {
    const OutputItem items[] = {OutputItem::of(which)};
    writeFormatted(typeErrorMessage, items);
    usage();
  }
  return *layout;
}

// Arguments 2 and 4, taken whole: a file name is never cut to a field width.
std::string nameArgument(std::int16_t n) {
  std::string name;
  std::int16_t status = 0;
  getArgument(n, name, status);
  if (status < 0) usage();
  return name;
}

[[noreturn]] void headerError(LayoutType input, std::int32_t leadValue) {
  const OutputItem items[] = {OutputItem::of(layoutName(input)), OutputItem::of(expectedHeader(input)),
                              OutputItem::of(leadValue)};
  writeFormatted(headerErrorMessage, items);
  stopProgram();
}

[[noreturn]] void recordError(std::int32_t recordNumber, LayoutType input) {
  const OutputItem items[] = {OutputItem::of(recordNumber), OutputItem::of(layoutName(input))};
  writeFormatted(recordErrorMessage, items);
  stopProgram();
}

void printHeaderSummary(const WeatherRecord& first) {
  HeaderSummaryValues v = headerSummaryValues(first);
  showWeatherNameOn(platform::standardOutput, v);
  const OutputItem items[] = {OutputItem::of(std::span<const std::int32_t>(v.nameAndYear)), OutputItem::of(v.latitude),
                              OutputItem::of(v.longitude), OutputItem::of(v.timeZone), OutputItem::of(v.fileType)};
  writeFormatted(headerSummary, items);
}

// One record written in one WRITE, framed with the output layout's constant markers.
void writeRecord(LayoutType output, WeatherRecord& record) {
  if (output == LayoutType::microsoft) {
    const TransferItem items[] = {{record.bytes.data(), record.bytes.size()}};
    writeUnit(outputUnit, items, record.bytes.size());
    return;
  }
  RecordMarkers markers = recordMarkersOf(output);
  const TransferItem items[] = {{markers.leading.data(), markers.size}, {record.bytes.data(), record.bytes.size()},
                                {markers.trailing.data(), markers.size}};
  writeUnit(outputUnit, items, 2 * markers.size + record.bytes.size());
}

}  // namespace

void runConversion() {
  writeFormatted(bannerMessage);
  if (argumentCount() < 4) usage();
  const LayoutType input = typeArgument(1, 1);
  const std::string inputName = nameArgument(2);
  // Opening statements without a status: their failures end the run with a report.
  WeatherInput reader(theUnitTable(), inputUnit, input, false);
  const InputOpening opening = reader.open(inputName);
  if (!opening.leadMatched) headerError(input, opening.leadValue);

  const LayoutType output = typeArgument(3, 2);
  const std::string outputName = nameArgument(4);
  openUnit(outputUnit, outputName, output == LayoutType::microsoft ? UnitForm::UNFORMATTED : UnitForm::BINARY,
           UnitStatus::NEW);
  if (output == LayoutType::lahey) {
    std::byte leadByte = laheyLeadByte;
    const TransferItem items[] = {{&leadByte, 1}};
    writeUnit(outputUnit, items, 1);
  }

  // Kept as they were read, to be compared with the input read again should it not have settled;
  // an input that nothing else can change needs only the one at hand.
  std::vector<WeatherRecord> records(reader.stateKnown() ? weatherRecordsPerFile : 1);
  for (std::int32_t recordNumber = 1; recordNumber <= weatherRecordsPerFile; ++recordNumber) {
    WeatherRecord& record = records[static_cast<std::size_t>(recordNumber - 1) % records.size()];
    if (reader.read(record) != RecordFault::none) recordError(recordNumber, input);
    if (recordNumber == 1) printHeaderSummary(record);
    writeRecord(output, record);
  }
  // A file rewritten while it was read gives an output mixing two files: it is not a completed run.
  if (!reader.unchanged() || !reader.readsTheSameAgain(records))
    raiseRunTimeError(ErrorCondition::fileChanged, {StatementKind::read, inputUnit, theUnitTable().find(inputUnit)->name, false});
  // A write that fails is reported before the completion message, which then never appears.
  flushUnit(outputUnit);
  writeFormatted(completionMessage);
  // The units are closed by the end-of-run actions, which finish the output file.
  exitProgram(exitSuccess);
}

}  // namespace kelbar
