// The checked-output step: identified, kept when it is exactly kelbar's bytes, else run through
// kelbar and the output checked for exactness; every end told by its facts.
#include "identify/checked_output.h"

#include <utility>

#include "identify/output_check.h"
#include "identify/whole_file_limit.h"

namespace kelbar {
namespace {

// The record kelbar stopped at, from its console ("Error in record 13: ..."), or 0.
int stoppedAtRecord(const std::string& console) {
  const std::string_view lead = "Error in record ";
  std::size_t at = console.find(lead);
  if (at == std::string::npos) return 0;
  at += lead.size();
  while (at < console.size() && console[at] == ' ') ++at;
  int record = 0;
  for (; at < console.size() && console[at] >= '0' && console[at] <= '9'; ++at) record = record * 10 + (console[at] - '0');
  return record;
}

void keepRun(CheckedOutput& c, MemoryConversion& run) {
  c.run = {true, run.status, std::move(run.console), std::move(run.report), run.outputCreated};
  c.record = stoppedAtRecord(c.run.console);
}

// kelbar's run on a whole file, its output checked: the end it comes to.
void convertWhole(CheckedOutput& c, std::vector<std::byte> input, LayoutType to, const StepOptions& options) {
  MemoryConversion run = options.convert(std::move(input), *c.input.wholeLayout, to);
  keepRun(c, run);
  if (c.run.completed()) {
    c.difference = checkExact(run.output, to, c.bodies).problem;
    if (c.difference.empty()) {
      c.end = c.notExact.empty() ? StepEnd::converted : StepEnd::writtenAgain;
      c.output = std::move(run.output);
      return;
    }
  }
  c.end = c.record > 0 ? StepEnd::stopped : c.run.status == 0 ? StepEnd::checkFailed : StepEnd::kelbarFailed;
}

}  // namespace

CheckedOutput checkedOutput(std::vector<std::byte> input, LayoutType to, const StepOptions& options) {
  CheckedOutput c;
  c.size = input.size();
  if (input.size() > wholeFileLimit) {
    c.end = StepEnd::tooLarge;
    return c;
  }
  c.input = identifyBytes(input, &c.bodies);
  if (!c.input.wholeLayout) {
    c.end = StepEnd::notWhole;
    if (options.runDamaged && c.input.problem == ErrorCondition::none && c.input.leadMatch) {
      MemoryConversion run = options.convert(std::move(input), *c.input.leadMatch, to);
      keepRun(c, run);
    }
    return c;
  }
  if (*c.input.wholeLayout == to) {
    c.notExact = differenceFromExact(c.input, c.bodies, input.size(), to, c.bodies);
    if (c.notExact.empty()) {
      c.end = StepEnd::copiedExact;
      c.output = std::move(input);
      return c;
    }
  }
  convertWhole(c, std::move(input), to, options);
  return c;
}

}  // namespace kelbar
