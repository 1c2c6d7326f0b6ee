// A command tail split into arguments a byte at a time; a run of backslashes escapes only when a
// double quote follows it, so that the backslashes of a path stay as they are.
#include "frame/command_tail.h"

namespace kelbar {
namespace {

bool separator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<std::string> parseCommandTail(std::string_view tail) {
  tail = tail.substr(0, tail.find_first_of(std::string_view("\r\0", 2)));
  std::vector<std::string> arguments;
  std::size_t i = 0;
  for (;;) {
    while (i < tail.size() && separator(tail[i])) ++i;
    if (i == tail.size()) return arguments;
    std::string argument;
    bool quoted = false;
    while (i < tail.size() && (quoted || !separator(tail[i]))) {
      if (tail[i] == '\\') {
        std::size_t run = 0;
        while (i < tail.size() && tail[i] == '\\') ++run, ++i;
        const bool beforeQuote = i < tail.size() && tail[i] == '"';
        argument.append(beforeQuote ? run / 2 : run, '\\');
        if (beforeQuote && run % 2 == 1) {
          argument.push_back('"');  // escaped: an ordinary byte, the quoting state unchanged
          ++i;
        }
        continue;  // an unescaped quote, or the byte after the run, is read again
      }
      if (tail[i] == '"')
        quoted = !quoted;  // dropped; "" inside quotes closes and reopens, adding nothing
      else
        argument.push_back(tail[i]);
      ++i;
    }
    arguments.push_back(std::move(argument));
  }
}

std::string_view commandTailOf(std::string_view commandLine) {
  // Backslashes are no escape in the name: it is a path. Quotes only group.
  bool quoted = false;
  std::size_t end = 0;
  for (; end < commandLine.size(); ++end) {
    if (commandLine[end] == '"')
      quoted = !quoted;
    else if (!quoted && separator(commandLine[end]))
      break;
  }
  return commandLine.substr(end);
}

}  // namespace kelbar
