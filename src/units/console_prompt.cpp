// The file-name prompt on standard output, answered on standard input.
#include <cerrno>
#include <unistd.h>

#include "console/console.h"
#include "frame/raw_output.h"
#include "units/file_name_prompt.h"

namespace kelbar {

std::string promptText(std::int16_t unit) {
  return "File name missing or blank - please enter file name\r\nUNIT " + std::to_string(unit) + "? ";
}

void ConsolePrompt::endPendingLine() { writePendingLineEnd(); }

void ConsolePrompt::show(std::string_view text) { writeIgnoringResult(STDOUT_FILENO, text); }

std::optional<std::string> ConsolePrompt::readLine() {
  // Byte by byte, so that nothing after the line is taken from standard input.
  std::string line;
  for (;;) {
    char c;
    const ssize_t n = ::read(STDIN_FILENO, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (line.empty()) return std::nullopt;
      break;  // a last line without its line end still counts
    }
    if (c == '\n') break;
    line.push_back(c);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace kelbar
