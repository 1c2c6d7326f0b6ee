// Page conversions, in memory, and the check of every output before it is offered.
#include "web/page_conversion.h"

#include <cstddef>
#include <vector>

#include "convert/memory_conversion.h"
#include "identify/json_text.h"
#include "identify/output_check.h"
#include "identify/whole_file_limit.h"
#include "web/page_inspection.h"
#include "web/zip_crc.h"

namespace kelbar {
namespace {

// The record kelbar stopped at, from its console ("Error in record 13: ..."), or 0.
int stoppedAt(const std::string& console) {
  const std::string_view lead = "Error in record ";
  std::size_t at = console.find(lead);
  if (at == std::string::npos) return 0;
  at += lead.size();
  while (at < console.size() && console[at] == ' ') ++at;
  int record = 0;
  for (; at < console.size() && console[at] >= '0' && console[at] <= '9'; ++at) record = record * 10 + (console[at] - '0');
  return record;
}

}  // namespace

PageConversion convertBytes(std::string_view input, int from, int to) {
  const auto* data = reinterpret_cast<const std::byte*>(input.data());
  MemoryConversion run = convertInMemory(std::vector<std::byte>(data, data + input.size()),
                                         static_cast<LayoutType>(from), static_cast<LayoutType>(to));
  PageConversion result{run.status, std::move(run.console), std::move(run.report), run.outputCreated, {}};
  result.output.assign(reinterpret_cast<const char*>(run.output.data()), run.output.size());
  return result;
}

PageOutcome pageOutcome(std::string_view input, int to, std::string_view outputName) {
  PageOutcome o;
  if (input.size() > wholeFileLimit) {
    o.verdict = tooLargeVerdict(input.size());
    return o;
  }
  const auto* data = reinterpret_cast<const std::byte*>(input.data());
  std::vector<std::byte> inputBytes(data, data + input.size());
  std::string bodies;
  const Identification in = identifyBytes(inputBytes, &bodies);
  const Verdict before = inputVerdict(in, to, input.size(), alreadyInDownload);
  o.verdict = before;
  const LayoutType target = static_cast<LayoutType>(to);
  // A file in the layout goes into the download unchanged only when it is kelbar's own bytes;
  // otherwise kelbar's run writes it again, as it writes every other output.
  std::string notExact;
  switch (before.state) {
    case VerdictState::alreadyInLayout:
      notExact = differenceFromExact(in, bodies, input.size(), target, bodies);
      if (notExact.empty()) {
        o.offered = true;
        o.output = input;
        o.verdict = keptVerdict(before, to, outputName);
        return o;
      }
      break;
    case VerdictState::ready:
    case VerdictState::damaged: break;
    default: return o;
  }
  o.ran = true;
  const int from = before.state == VerdictState::alreadyInLayout ? to : static_cast<int>(*before.from);
  o.run = convertBytes(input, from, to);
  if (before.state == VerdictState::damaged) return o;
  const PageConversion& run = o.run;
  const bool completed = run.status == 0 && run.outputCreated;
  std::vector<std::byte> outputBytes(reinterpret_cast<const std::byte*>(run.output.data()),
                                     reinterpret_cast<const std::byte*>(run.output.data()) + run.output.size());
  const ExactCheck check = completed ? checkExact(outputBytes, target, bodies) : ExactCheck{};
  if (completed && check.exact()) {
    o.offered = true;
    o.output = run.output;
    o.verdict = notExact.empty() ? convertedVerdict(before, to, outputName) : rewrittenVerdict(to, outputName, notExact);
  } else if (const int record = stoppedAt(run.console); record > 0) {
    o.verdict = stoppedVerdict(before, to, record);
  } else if (run.status == 0) {
    o.verdict = failedVerdict(before, to,
                              "The converted file failed its check (it " +
                                  (run.outputCreated ? check.problem : std::string("was not made")) +
                                  "), so it is not offered. Please report this file.");
  } else {
    std::string said;
    for (const char c : run.report) {
      if (c == '\r') continue;
      said += c == '\n' ? ' ' : c;
    }
    while (!said.empty() && said.front() == ' ') said.erase(0, 1);
    while (!said.empty() && said.back() == ' ') said.pop_back();
    o.verdict = failedVerdict(before, to, "kelbar could not convert it: " + said);
  }
  return o;
}

std::string outcomeJson(const PageOutcome& o) {
  return R"({"verdict":)" + verdictJson(o.verdict) + R"(,"offered":)" + (o.offered ? "true" : "false") +
         R"(,"ran":)" + (o.ran ? "true" : "false") + R"(,"status":)" + std::to_string(o.run.status) +
         R"(,"console":)" + jsonString(o.run.console) + R"(,"report":)" + jsonString(o.run.report) +
         R"(,"crc32":)" + std::to_string(crc32(o.output)) + "}";
}

}  // namespace kelbar
