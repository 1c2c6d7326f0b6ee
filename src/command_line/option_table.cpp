// Walking a command line by a program's table of options.
#include "command_line/option_table.h"

#include "frame/platform.h"

namespace kelbar {
namespace {

// The result points into the caller's table, so it lasts only as long as those rows do; the first
// matching row wins.
const OptionRow* named(std::span<const OptionRow> table, std::string_view name) {
  for (const OptionRow& row : table)
    if (name == row.name || (!row.shortName.empty() && name == row.shortName)) return &row;
  return nullptr;
}

}  // namespace

WalkedCommandLine walkCommandLine(std::span<const OptionRow> table, const std::vector<FileArgument>& arguments) {
  WalkedCommandLine line;
  const auto stop = [&](OptionStop why, std::string_view at) {
    line.stop = why;
    line.stoppedAt = at;
    return line;
  };
  bool optionsEnd = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i].text;
    const bool slashQuestion = platform::slashQuestionAsksUsage && arg == "/?";
    // Once "--" has been met, this test takes even "--help" as an operand; an empty argument is
    // one too, as it has no leading '-'.
    if (optionsEnd || arg == "-" || (!arg.starts_with('-') && !slashQuestion)) {
      line.operands.push_back(arguments[i]);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help" || arg == "-h" || slashQuestion) {
      return stop(OptionStop::help, arg);
    } else if (arg == "--version") {
      return stop(OptionStop::version, arg);
    } else if (const OptionRow* flag = named(table, arg); flag != nullptr && !flag->takesValue) {
      line.options.push_back({flag->id, {}});
    } else {
      // The first '=' splits: "--jobs=a=b" gives the name "--jobs" and the value "a=b". Without
      // one, substr up to npos keeps the whole argument as the name.
      const std::size_t equals = arg.find('=');
      const std::string_view name = std::string_view(arg).substr(0, equals);
      const OptionRow* valued = named(table, name);
      // A flag given a value, as in "-q=1", ends here as unknown.
      if (valued == nullptr || !valued->takesValue) return stop(OptionStop::unknownOption, arg);
      if (equals != std::string::npos) {
        line.options.push_back({valued->id, arg.substr(equals + 1)});
      } else {
        if (i + 1 >= arguments.size()) return stop(OptionStop::missingValue, arg);
        // The next argument is the value whatever it looks like, even "--help"; ++i keeps the loop
        // from reading it again.
        line.options.push_back({valued->id, arguments[++i].text});
      }
    }
  }
  return line;
}

}  // namespace kelbar
