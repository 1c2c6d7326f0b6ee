// Parsing kelbar-batch's command line.
#include "batch/batch_options.h"

#include <limits>

#include "command_line/option_table.h"

namespace kelbar::batch {

// Turns the arguments after the program's name into a complete BatchOptions, a request for help or
// the version, or one error text. parseCommandLine has walkCommandLine sort the arguments by
// optionTable, then hands each option given to take, which checks its value and stores it in a
// BatchOptions. Only then does it look at why the walk stopped, and last at which options must be
// there together. The first problem found ends the parse through failure, so options is set only
// when every check has passed.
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
    // The test comes before the multiplication, so n never wraps. With a 32-bit unsigned,
    // 429496729 followed by 5 gives exactly 4294967295; followed by 6 it is above (4294967295 - 6)
    // / 10 = 429496728 and becomes the largest, where it stays whatever digits follow.
    n = n > (largest - digit) / 10 ? largest : n * 10 + digit;
  }
  // Zeros alone are refused, but leading zeros are not: 007 gives 7.
  if (n == 0) return std::nullopt;
  return n;
}

// take casts given.id back to this enum, so a new option needs its id here, its row in optionTable
// and its case in take.
enum OptionId { to, into, jobs, report, filesFrom, nulSeparated, quiet, dryRun };

constexpr OptionRow optionTable[] = {
    {"--to", {}, true, to},
    {"--into", {}, true, into},
    {"--jobs", {}, true, jobs},
    {"--report", {}, true, report},
    {"--files-from", {}, true, filesFrom},
    {"--null", "-0", false, nulSeparated},
    {"--quiet", "-q", false, quiet},
    {"--dry-run", "-n", false, dryRun},
};

// Leaves options, help and version unset, so the error is the only result the caller finds.
ParsedCommandLine failure(std::string error) {
  ParsedCommandLine parsed;
  parsed.error = std::move(error);
  return parsed;
}

// Sets what one option asks for; says what is wrong with its value, if anything.
std::string take(BatchOptions& o, const GivenOption& given) {
  const std::string& value = given.value;
  switch (static_cast<OptionId>(given.id)) {
    case to:
      // Exactly one character is taken, so 12, 03 and an empty value are all refused.
      if (value.size() != 1 || value[0] < '1' || value[0] > '4') return "--to takes a layout from 1 to 4, not " + value;
      o.to = value[0] - '0';
      break;
    case into:
      // Refused here because parseCommandLine reads an empty into as --into not given.
      if (value.empty()) return "--into needs a folder";
      o.into = value;
      break;
    case jobs: {
      // A given 0 is an error, so 0 in o.jobs still means that --jobs was not given.
      const auto n = positive(value);
      if (!n) return "--jobs takes a number of at least 1, not " + value;
      o.jobs = *n;
      break;
    }
    case report:
      if (value.empty()) return "--report needs a file";
      o.report = value;
      break;
    case filesFrom:
      if (value.empty()) return "--files-from needs a file, or - for standard input";
      o.filesFrom = value;
      break;
    case nulSeparated: o.nulSeparated = true; break;
    case quiet: o.quiet = true; break;
    case dryRun: o.dryRun = true; break;
  }
  // An empty text means the option was taken. One given twice keeps its later value, as each case
  // overwrites the field.
  return {};
}

}  // namespace

ParsedCommandLine parseCommandLine(const std::vector<FileArgument>& arguments) {
  ParsedCommandLine parsed;
  const WalkedCommandLine line = walkCommandLine(optionTable, arguments);
  BatchOptions o;
  // The options before the walk stopped are said wrong first, as they came first.
  for (const GivenOption& given : line.options)
    if (std::string error = take(o, given); !error.empty()) return failure(std::move(error));
  // Help and version return before the required options are checked, so --help needs no --to. A
  // wrong value ahead of it still wins: --jobs 0 --help ends with the error about --jobs.
  switch (line.stop) {
    case OptionStop::help: parsed.help = true; return parsed;
    case OptionStop::version: parsed.version = true; return parsed;
    case OptionStop::unknownOption: return failure("unknown option " + line.stoppedAt);
    case OptionStop::missingValue: return failure(line.stoppedAt + " needs a value");
    case OptionStop::none: break;
  }
  o.paths = line.operands;
  // 0 can only be the field's default, since take stores 1 to 4.
  if (o.to == 0) return failure("--to N is required");
  if (o.into.empty()) return failure("--into DIR is required");
  if (o.nulSeparated && !o.filesFrom) return failure("-0 goes with --files-from");
  // With --files-from the list may supply the paths, so no operand is needed.
  if (o.paths.empty() && !o.filesFrom) return failure("no PATH to convert");
  parsed.options = std::move(o);
  return parsed;
}

}  // namespace kelbar::batch
