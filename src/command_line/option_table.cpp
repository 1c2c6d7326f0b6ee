// Walking a command line by a program's table of options.
#include "command_line/option_table.h"

#include "frame/platform.h"

namespace kelbar {
namespace {

const OptionSpec* named(std::span<const OptionSpec> table, std::string_view name) {
  for (const OptionSpec& spec : table)
    if (name == spec.name || (!spec.shortName.empty() && name == spec.shortName)) return &spec;
  return nullptr;
}

}  // namespace

WalkedCommandLine walkCommandLine(std::span<const OptionSpec> table, const std::vector<FileArgument>& arguments) {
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
    if (optionsEnd || arg == "-" || (!arg.starts_with('-') && !slashQuestion)) {
      line.operands.push_back(arguments[i]);
    } else if (arg == "--") {
      optionsEnd = true;
    } else if (arg == "--help" || arg == "-h" || slashQuestion) {
      return stop(OptionStop::help, arg);
    } else if (arg == "--version") {
      return stop(OptionStop::version, arg);
    } else if (const OptionSpec* flag = named(table, arg); flag != nullptr && !flag->takesValue) {
      line.options.push_back({flag->id, {}});
    } else {
      const std::size_t equals = arg.find('=');
      const std::string_view name = std::string_view(arg).substr(0, equals);
      const OptionSpec* valued = named(table, name);
      if (valued == nullptr || !valued->takesValue) return stop(OptionStop::unknownOption, arg);
      if (equals != std::string::npos) {
        line.options.push_back({valued->id, arg.substr(equals + 1)});
      } else {
        if (i + 1 >= arguments.size()) return stop(OptionStop::missingValue, arg);
        line.options.push_back({valued->id, arguments[++i].text});
      }
    }
  }
  return line;
}

}  // namespace kelbar
