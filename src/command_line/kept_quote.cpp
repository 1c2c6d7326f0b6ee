// Arguments that kept a double quote.
#include "command_line/kept_quote.h"

namespace kelbar {

std::optional<std::string> keptQuoteProblem(std::string_view argument) {
  const std::size_t quote = argument.find('"');
  if (quote == std::string_view::npos) return std::nullopt;
  std::string problem = std::string(argument) + ": a backslash before a closing quote keeps the quote";
  // What was meant is the text before the quote, without the backslashes meant to end the folder.
  std::string_view meant = argument.substr(0, quote);
  while (meant.ends_with('\\')) meant.remove_suffix(1);
  if (!meant.empty()) {
    const std::string m(meant);
    problem += ": write \"" + m + "\" or \"" + m + "\\\\\"";
  }
  return problem;
}

}  // namespace kelbar
