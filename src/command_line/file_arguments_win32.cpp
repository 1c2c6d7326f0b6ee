// Arguments on Windows: the command line by the command-tail rules, as kelbar's own vector is
// built; every * or ? is a wildcard, quoted or not.
#include <windows.h>

#include "command_line/file_arguments.h"
#include "command_line/kept_quote.h"
#include "frame/command_tail.h"
#include "frame/system_win32.h"

namespace kelbar {

std::vector<FileArgument> fileArguments(int, const char* const*) {
  const std::string line = toUtf8(GetCommandLineW()).value_or("");
  std::vector<FileArgument> arguments;
  for (std::string& text : parseCommandTail(commandTailOf(line))) {
    const std::size_t size = text.size();
    arguments.push_back({std::move(text), std::vector<bool>(size, true)});
  }
  return arguments;
}

std::optional<std::string> misquotedArgument(const std::vector<FileArgument>& arguments) {
  for (const FileArgument& argument : arguments)
    if (std::optional<std::string> problem = keptQuoteProblem(argument.text)) return problem;
  return std::nullopt;
}

}  // namespace kelbar
