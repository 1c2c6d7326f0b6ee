// kelbar-batch's command line: of several problems, the one that comes first on it is said.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "batch/batch_options.h"

namespace kelbar::batch {
namespace {

// Runs parseCommandLine on made-up arguments and checks what comes back. The first test folds each
// result into one word or the error text, so that a table can hold the expected ends; the second
// reads the parsed fields one by one. Help and version are looked at before the options and the
// error.
std::string outcome(const ParsedCommandLine& parsed) {
  if (parsed.help) return "help";
  if (parsed.version) return "version";
  return parsed.options ? "options" : parsed.error;
}

TEST(BatchOptions, TheFirstProblemIsSaid) {
  struct Row {
    std::vector<std::string> arguments;
    std::string outcome;
  };
  // Swapping two arguments swaps the answer: "--to 5 --help" reports the layout, "--help --to 5"
  // gives help. An empty --report= or --files-from= is reported even though --to is absent too.
  // The last row names no input path and is still accepted, with --files-from=- given.
  const Row rows[] = {
      {{"--to", "5", "--help"}, "--to takes a layout from 1 to 4, not 5"},
      {{"--help", "--to", "5"}, "help"},
      {{"--jobs=0", "--bogus"}, "--jobs takes a number of at least 1, not 0"},
      {{"--bogus", "--jobs=0"}, "unknown option --bogus"},
      {{"--to", "9", "--to", "3", "--into", "out", "in"}, "--to takes a layout from 1 to 4, not 9"},
      {{"--to", "3", "--into", "out", "in", "--version", "--into="}, "version"},
      {{"--into=", "--to", "3", "in"}, "--into needs a folder"},
      {{"--into", "out", "in", "--report="}, "--report needs a file"},
      {{"--into", "out", "--files-from="}, "--files-from needs a file, or - for standard input"},
      {{"-q", "-n", "-0", "--to=1", "--into=o", "--jobs=2", "--report=r.csv", "--files-from=-"}, "options"},
  };
  for (const Row& row : rows) {
    std::vector<FileArgument> arguments;
    std::string given;
    for (const std::string& text : row.arguments) {
      // One false flag for each byte of the text.
      arguments.push_back({text, std::vector<bool>(text.size(), false)});
      given += text + " ";
    }
    EXPECT_EQ(outcome(parseCommandLine(arguments)), row.outcome) << given;
  }
}

// Every option lands where the run reads it.
TEST(BatchOptions, EachOptionSetsItsField) {
  const std::vector<FileArgument> arguments = {{"-q", {}},         {"-n", {}},           {"-0", {}},
                                               {"--to=2", {}},     {"--into", {}},       {"o", {}},
                                               {"--jobs=3", {}},   {"--report=r.csv", {}}, {"--files-from", {}},
                                               {"list", {}},       {"in", {}}};
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  // ASSERT, not EXPECT: the next line dereferences the options.
  ASSERT_TRUE(parsed.options) << parsed.error;
  const BatchOptions& o = *parsed.options;
  EXPECT_TRUE(o.quiet);
  EXPECT_TRUE(o.dryRun);
  EXPECT_TRUE(o.nulSeparated);
  EXPECT_EQ(o.to, 2);
  EXPECT_EQ(o.into, "o");
  EXPECT_EQ(o.jobs, 3u);
  EXPECT_EQ(o.report, "r.csv");
  EXPECT_EQ(o.filesFrom, "list");
  // Just one path: "o" and "list" were taken as the values of the options before them. ASSERT
  // guards the index below.
  ASSERT_EQ(o.paths.size(), 1u);
  EXPECT_EQ(o.paths[0].text, "in");
}

}  // namespace
}  // namespace kelbar::batch
