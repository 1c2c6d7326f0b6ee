// kelbar-batch's command line.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/wildcards.h"

namespace kelbar::batch {

struct BatchOptions {
  int to = 0;            // the layout every output is in
  std::string into;      // the output folder
  unsigned jobs = 0;     // files converted at once; 0 for one per processor
  std::optional<std::string> report;     // the CSV report's file
  std::optional<std::string> filesFrom;  // a list of further paths; "-" for standard input
  bool nulSeparated = false;             // the list's names end in NUL, not a line end
  bool quiet = false;
  bool dryRun = false;  // everything up to the first write, and what the run would do said
  std::vector<FileArgument> paths;  // with the wildcards to expand, where the system leaves them to us
};

struct ParsedCommandLine {
  std::optional<BatchOptions> options;
  bool help = false;
  bool version = false;
  std::string error;  // what is wrong, when neither options nor help nor version
};

// Arguments after the program's name, walked by kelbar-batch's table of options
// (command_line/option_table.h).
ParsedCommandLine parseCommandLine(const std::vector<FileArgument>& arguments);

extern const std::string_view batchUsage;

}  // namespace kelbar::batch
