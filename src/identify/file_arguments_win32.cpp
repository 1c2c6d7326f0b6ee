// Arguments on Windows: the command line by the command-tail rules, as kelbar's own vector is
// built; a * or ? is a wildcard unless it stood inside double quotes.
#include <windows.h>

#include "frame/command_tail.h"
#include "frame/system_win32.h"
#include "identify/file_arguments.h"

namespace kelbar {

std::vector<FileArgument> fileArguments(int, const char* const*) {
  const std::string line = toUtf8(GetCommandLineW()).value_or("");
  std::vector<FileArgument> arguments;
  for (TailArgument& argument : parseCommandTailMarked(commandTailOf(line))) {
    std::vector<bool> wildcard(argument.quoted.size());
    for (std::size_t i = 0; i < wildcard.size(); ++i) wildcard[i] = !argument.quoted[i];
    arguments.push_back({std::move(argument.text), std::move(wildcard)});
  }
  return arguments;
}

}  // namespace kelbar
