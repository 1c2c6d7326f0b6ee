// Parsing kelbar-batch's command line.
#include "batch/batch_options.h"

#include <limits>

#include "frame/platform.h"

namespace kelbar::batch {

const std::string_view batchUsage =
    "usage: kelbar-batch --to N --into DIR [--jobs N] [--report FILE.csv]\n"
    "                    [--files-from FILE [-0]] [--dry-run] [--quiet] [--] PATH...\n"
    "Converts the QEB-2 weather files in each PATH into layout N (1 Liant/RM, 2 Microway,\n"
    "3 Microsoft, 4 Lahey), in the folder DIR. A folder is walked for the files whose names end in\n"
    ".wth in any letter case, and its files keep their paths below it; a file named here is taken\n"
    "whatever its name. Each output is kelbar's bytes for its file. An output name that exists is\n"
    "never replaced: one holding exactly those bytes counts as done.\n"
    "  --files-from FILE  more PATHs from FILE (- for standard input), one per line;\n"
    "                     with -0, each ended by a NUL byte\n"
    "  --jobs N           files converted at once (default: one per processor)\n"
    "  --report FILE.csv  one row per file: its verdict, the details and its header\n"
    "  --dry-run, -n      write nothing (but the report): say what the run would do with\n"
    "                     each file, and exit with the status the run would have\n"
    "  --quiet            no summary line: only the problems\n"
    "Exit status: 0 when every file was converted, copied or already there, 1 when any was not,\n"
    "2 for a usage error.\n";

namespace {

// A count of at least 1; one too large for an unsigned is the largest, as any count beyond the
// jobs a run starts is.
std::optional<unsigned> positive(std::string_view text) {
  if (text.empty()) return std::nullopt;
  constexpr unsigned largest = std::numeric_limits<unsigned>::max();
  unsigned n = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const auto digit = static_cast<unsigned>(c - '0');
    n = n > (largest - digit) / 10 ? largest : n * 10 + digit;
  }
  if (n == 0) return std::nullopt;
  return n;
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<FileArgument>& arguments) {
  ParsedCommandLine parsed;
  BatchOptions o;
  bool haveInto = false;
  bool optionsEnd = false;
  const auto fail = [&](std::string error) {
    parsed.error = std::move(error);
    return parsed;
  };
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i].text;
    const bool slashQuestion = platform::slashQuestionAsksUsage && arg == "/?";
    if (optionsEnd || arg == "-" || (!arg.starts_with('-') && !slashQuestion)) {
      o.paths.push_back(arguments[i]);
      continue;
    }
    if (arg == "--") {
      optionsEnd = true;
      continue;
    }
    if (arg == "--help" || arg == "-h" || slashQuestion) {
      parsed.help = true;
      return parsed;
    }
    if (arg == "--version") {
      parsed.version = true;
      return parsed;
    }
    if (arg == "--quiet" || arg == "-q") {
      o.quiet = true;
      continue;
    }
    if (arg == "--dry-run" || arg == "-n") {
      o.dryRun = true;
      continue;
    }
    if (arg == "-0" || arg == "--null") {
      o.nulSeparated = true;
      continue;
    }
    // The options that take a value.
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    if (name != "--to" && name != "--into" && name != "--jobs" && name != "--report" && name != "--files-from")
      return fail("unknown option " + arg);
    std::string value;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
    } else {
      if (i + 1 >= arguments.size()) return fail(name + " needs a value");
      value = arguments[++i].text;
    }
    if (name == "--to") {
      if (value.size() != 1 || value[0] < '1' || value[0] > '4') return fail("--to takes a layout from 1 to 4, not " + value);
      o.to = value[0] - '0';
    } else if (name == "--into") {
      if (value.empty()) return fail("--into needs a folder");
      o.into = value;
      haveInto = true;
    } else if (name == "--jobs") {
      const auto n = positive(value);
      if (!n) return fail("--jobs takes a number of at least 1, not " + value);
      o.jobs = *n;
    } else if (name == "--report") {
      if (value.empty()) return fail("--report needs a file");
      o.report = value;
    } else {
      if (value.empty()) return fail("--files-from needs a file, or - for standard input");
      o.filesFrom = value;
    }
  }
  if (o.to == 0) return fail("--to N is required");
  if (!haveInto) return fail("--into DIR is required");
  if (o.nulSeparated && !o.filesFrom) return fail("-0 goes with --files-from");
  if (o.paths.empty() && !o.filesFrom) return fail("no PATH to convert");
  parsed.options = std::move(o);
  return parsed;
}

}  // namespace kelbar::batch
