// Command tail rules.
#include "frame/command_tail.h"

namespace kelbar {
namespace {

bool separator(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::vector<TailArgument> parseCommandTailMarked(std::string_view tail) {
  tail = tail.substr(0, tail.find_first_of(std::string_view("\r\0", 2)));
  std::vector<TailArgument> arguments;
  std::size_t i = 0;
  for (;;) {
    while (i < tail.size() && separator(tail[i])) ++i;
    if (i == tail.size()) return arguments;
    TailArgument argument;
    const auto add = [&](char c, bool literal) {
      argument.text.push_back(c);
      argument.quoted.push_back(literal);
    };
    bool quoted = false;
    while (i < tail.size() && (quoted || !separator(tail[i]))) {
      if (tail[i] == '\\') {
        std::size_t run = 0;
        while (i < tail.size() && tail[i] == '\\') ++run, ++i;
        const bool beforeQuote = i < tail.size() && tail[i] == '"';
        for (std::size_t k = beforeQuote ? run / 2 : run; k > 0; --k) add('\\', quoted);
        if (beforeQuote && run % 2 == 1) {
          add('"', true);  // escaped: an ordinary byte, the quoting state unchanged
          ++i;
        }
        continue;  // an unescaped quote, or the byte after the run, is read again
      }
      if (tail[i] == '"')
        quoted = !quoted;  // dropped; "" inside quotes closes and reopens, adding nothing
      else
        add(tail[i], quoted);
      ++i;
    }
    arguments.push_back(std::move(argument));
  }
}

std::vector<std::string> parseCommandTail(std::string_view tail) {
  std::vector<std::string> arguments;
  for (TailArgument& argument : parseCommandTailMarked(tail)) arguments.push_back(std::move(argument.text));
  return arguments;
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
