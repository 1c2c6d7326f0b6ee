// Page conversions, in memory, and the check of every output before it is offered.
#include "web/page_conversion.h"

#include <cstddef>
#include <vector>

#include "convert/memory_conversion.h"
#include "identify/checked_output.h"
#include "identify/json_text.h"
#include "web/page_inspection.h"
#include "web/zip_crc.h"

namespace kelbar {

// Copies a file's bytes into a vector, runs the conversion or the checked-output step on that
// copy, and carries the results over into strings. pageOutcome fills a PageOutcome and outcomeJson
// turns it into text. The output's bytes stay in the struct; the JSON carries only their CRC-32.
PageConversion convertBytes(std::string_view input, int from, int to) {
  const auto* data = reinterpret_cast<const std::byte*>(input.data());
  MemoryConversion run = convertInMemory(std::vector<std::byte>(data, data + input.size()),
                                         static_cast<LayoutType>(from), static_cast<LayoutType>(to));
  PageConversion result{run.status, std::move(run.console), std::move(run.report), run.outputCreated, {}};
  // Pointer and length, not a C string: a NUL in the output would otherwise end the copy early.
  result.output.assign(reinterpret_cast<const char*>(run.output.data()), run.output.size());
  return result;
}

PageOutcome pageOutcome(std::string_view input, int to, std::string_view outputName) {
  const auto* data = reinterpret_cast<const std::byte*>(input.data());
  CheckedOutput end = checkedOutput(std::vector<std::byte>(data, data + input.size()), static_cast<LayoutType>(to),
                                    {.runDamaged = true});
  PageOutcome o;
  // Worked out while end is still whole, as its console and report are moved away below.
  o.verdict = downloadVerdict(end, to, outputName, alreadyInDownload);
  o.ran = end.run.ran;
  o.run = {end.run.status, std::move(end.run.console), std::move(end.run.report), end.run.outputCreated, {}};
  o.offered = end.offered();
  o.output.assign(reinterpret_cast<const char*>(end.output.data()), end.output.size());
  return o;
}

// The status and the CRC-32 go in as bare numbers; an empty output gives crc32 0, its start value
// XORed with itself.
std::string outcomeJson(const PageOutcome& o) {
  return R"({"verdict":)" + verdictJson(o.verdict) + R"(,"offered":)" + (o.offered ? "true" : "false") +
         R"(,"ran":)" + (o.ran ? "true" : "false") + R"(,"status":)" + std::to_string(o.run.status) +
         R"(,"console":)" + jsonString(o.run.console) + R"(,"report":)" + jsonString(o.run.report) +
         R"(,"crc32":)" + std::to_string(crc32(o.output)) + "}";
}

}  // namespace kelbar
