// The functions the page's worker calls: bytes in, JSON and bytes out. Each call is a run of its own.
#include <emscripten.h>

#include <cstdint>
#include <string>

#include "convert/layouts.h"
#include "frame/ascii_text.h"
#include "identify/json_text.h"
#include "identify/report_cells.h"
#include "identify/whole_file_limit.h"
#include "units/memory_file_system.h"
#include "web/entry_room.h"
#include "web/page_conversion.h"
#include "web/page_inspection.h"
#include "web/page_report.h"
#include "web/page_texts.h"
#include "web/zip_crc.h"

namespace {

// What the calls hand back, kept until the next call of their kind reads it or replaces it: one for
// the module, as the worker calls these functions by name, without a handle of its own to pass.
struct CoreResults {
  std::string json;              // the last JSON text returned
  kelbar::PageOutcome outcome;   // the last conversion's, its output bytes read by kelbar_output_data
  std::string reportLine;        // the last report line
  kelbar::EntryRoom entry;       // an archive's entry, packed, then unpacked
};

CoreResults core;

std::string_view bytesAt(const std::uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE const char* kelbar_inspect(const std::uint8_t* data, std::size_t size) {
  core.json = kelbar::inspectionJson(kelbar::memoryInputName, bytesAt(data, size));
  return core.json.c_str();
}

// A file too large to be read, by its size alone (a double: sizes beyond 4 GiB).
EMSCRIPTEN_KEEPALIVE const char* kelbar_too_large(double size) {
  core.json = kelbar::tooLargeJson(static_cast<std::uint64_t>(size));
  return core.json.c_str();
}

// name: the output's name in UTF-8, NUL-terminated.
EMSCRIPTEN_KEEPALIVE const char* kelbar_outcome(const std::uint8_t* data, std::size_t size, int to, const char* name) {
  core.outcome = kelbar::pageOutcome(bytesAt(data, size), to, name);
  core.json = kelbar::outcomeJson(core.outcome);
  return core.json.c_str();
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelbar_output_data() {
  return reinterpret_cast<const std::uint8_t*>(core.outcome.output.data());
}

EMSCRIPTEN_KEEPALIVE std::size_t kelbar_output_size() { return core.outcome.output.size(); }

// One line of the CSV report from the row's facts (fields as pageReportLine reads them); its size
// from kelbar_report_size, since a name may hold a NUL.
EMSCRIPTEN_KEEPALIVE const char* kelbar_report_line(const std::uint8_t* fields, std::size_t size, int inputLayout) {
  core.reportLine = kelbar::pageReportLine(bytesAt(fields, size), inputLayout);
  return core.reportLine.data();
}

EMSCRIPTEN_KEEPALIVE std::size_t kelbar_report_size() { return core.reportLine.size(); }

// An archive's entry: its stored bytes are written where kelbar_entry_room says, then unpacked
// into memory the core keeps (0 when they unpack to exactly size bytes, no more than any input
// judged at all), found at kelbar_entry_data until the next entry. Inspected, checked and
// converted there, so that an entry costs the worker no memory of its own. Stored bytes are taken up
// to twice the longest input: no compressor makes more of one (0 for more).
EMSCRIPTEN_KEEPALIVE std::uint8_t* kelbar_entry_room(std::size_t packedSize) {
  return core.entry.packedRoom(packedSize, 2 * kelbar::wholeFileLimit);
}

EMSCRIPTEN_KEEPALIVE int kelbar_unpack_entry(int method, std::size_t size) {
  return static_cast<int>(core.entry.unpack(method, size, kelbar::wholeFileLimit));
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* kelbar_entry_data() { return core.entry.bytes().data(); }

EMSCRIPTEN_KEEPALIVE std::uint32_t kelbar_crc32(const std::uint8_t* data, std::size_t size) {
  return kelbar::crc32(bytesAt(data, size));
}

// {"usage": kelbar's usage message, "sizeLimit": the longest input judged at all,
//  "layouts": {"1": "Liant/RM", ...}: kelbar's name of each layout, without its trailing blanks,
//  "badges": {"failed": ..., "refused": ..., "unreadable": ...}: of the states the page finds itself,
//  "reportHeader": the CSV report's first line, its byte order mark and CR LF included}
EMSCRIPTEN_KEEPALIVE const char* kelbar_texts() {
  std::string layouts;
  for (std::size_t k = 0; k < kelbar::layoutNames.size(); ++k)
    layouts += (k ? ",\"" : "\"") + std::to_string(k + 1) +
               "\":" + kelbar::jsonString(kelbar::trimBlanks(kelbar::layoutNames[k]));
  core.json = R"({"usage":)" + kelbar::jsonString(kelbar::usageText()) +
             R"(,"sizeLimit":)" + std::to_string(kelbar::wholeFileLimit) + R"(,"layouts":{)" + layouts + "}" +
             R"(,"badges":{"failed":)" + kelbar::jsonText(kelbar::badgeText(kelbar::VerdictState::failed, 0)) +
             R"(,"refused":)" + kelbar::jsonText(kelbar::badgeText(kelbar::VerdictState::refused, 0)) +
             R"(,"unreadable":)" + kelbar::jsonText(kelbar::badgeText(kelbar::VerdictState::unreadable, 0)) + "}" +
             R"(,"reportHeader":)" + kelbar::jsonText(kelbar::reportHeaderLine()) + "}";
  return core.json.c_str();
}

}  // extern "C"
