// The file-name prompt on standard output, answered on standard input.
#include "console/console.h"
#include "frame/platform.h"
#include "frame/run_streams.h"
#include "units/file_name_prompt.h"
#include "units/standard_input.h"

namespace kelbar {

// For unit 7 the text ends in "UNIT 7? " with no line end, so the answer is typed on the same
// line.
std::string promptText(std::int16_t unit) {
  return "File name missing or blank - please enter file name\r\nUNIT " + std::to_string(unit) + "? ";
}

void ConsolePrompt::endPendingLine() { writePendingLineEnd(); }

// A failed write is not reported to the caller; readLine can still be called after it.
void ConsolePrompt::show(std::string_view text) { writeRunStreamIgnoringResult(platform::standardOutput, text); }

std::optional<std::string> ConsolePrompt::readLine() { return readStandardInputLine(); }

}  // namespace kelbar
