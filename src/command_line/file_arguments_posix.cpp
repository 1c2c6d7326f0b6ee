// Arguments on POSIX: main's vector as it stands, no byte a wildcard.
#include "command_line/file_arguments.h"

namespace kelbar {

std::vector<FileArgument> fileArguments(int argc, const char* const* argv) {
  std::vector<FileArgument> arguments;
  for (int i = 1; i < argc; ++i) {
    std::string text = argv[i];
    const std::size_t size = text.size();
    arguments.push_back({std::move(text), std::vector<bool>(size, false)});
  }
  return arguments;
}

std::optional<std::string> misquotedArgument(const std::vector<FileArgument>&) { return std::nullopt; }

}  // namespace kelbar
