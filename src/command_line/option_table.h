// The options a program takes, as one table, and its command line walked by it: kelbar-batch and
// kelbar-inspect read their command lines alike (--help, -h and, on Windows, /? for the usage,
// --version, "--" before names that begin with "-", a value as the next argument or after "=").
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/wildcards.h"

namespace kelbar {

struct OptionRow {
  std::string_view name;       // "--jobs"
  std::string_view shortName;  // "-q", or empty
  bool takesValue = false;     // --jobs N or --jobs=N
  int id = 0;                  // the program's own number for it
};

// Why the walk ended before the last argument, if it did.
enum class OptionStop { none, help, version, unknownOption, missingValue };

struct GivenOption {
  int id = 0;
  std::string value;  // empty for an option that takes none
};

struct WalkedCommandLine {
  std::vector<GivenOption> options;     // in the order given, up to where the walk stopped
  std::vector<FileArgument> operands;   // the other arguments, in order, up to there
  OptionStop stop = OptionStop::none;
  std::string stoppedAt;  // the unknown argument as given, or the option that lacks its value
};

// Walks arguments (those after the program's name) from the first, and stops at the first that asks
// for the usage or the version, that no option of table is, or that lacks its value. Options may
// come in any order, before and after operands; "-" is an operand, and so is every argument after
// the first "--".
WalkedCommandLine walkCommandLine(std::span<const OptionRow> table, const std::vector<FileArgument>& arguments);

}  // namespace kelbar
