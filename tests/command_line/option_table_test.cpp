// A command line walked by a table of options: what each argument is taken as, and where the walk stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "command_line/option_table.h"
#include "frame/platform.h"

namespace kelbar {
namespace {

// Walks command lines by one small table and compares each outcome as a single line of text. The
// strings of a row pass through arguments() into walkCommandLine, and described() flattens the
// result, where an option appears by the number that ends its table row.
constexpr OptionRow table[] = {
    {"--quiet", "-q", false, 1},
    {"--to", {}, true, 2},
    {"--name", "-N", true, 3},
};

// The walk in one line: each option as id=value, each operand in brackets, then why it stopped.
std::string described(const WalkedCommandLine& line) {
  // Options are written before operands, so how the two were interleaved is not shown: a --quiet b
  // -q gives "1= 1= [a] [b] ".
  std::string text;
  for (const GivenOption& option : line.options) text += std::to_string(option.id) + "=" + option.value + " ";
  for (const FileArgument& operand : line.operands) text += "[" + operand.text + "] ";
  // Indexed by the numeric value of OptionStop, so the order here must follow its enumerators.
  constexpr const char* stops[] = {"", "help ", "version ", "unknown ", "no value for "};
  if (line.stop != OptionStop::none) text += stops[static_cast<int>(line.stop)] + line.stoppedAt;
  return text;
}

std::vector<FileArgument> arguments(const std::vector<std::string>& texts) {
  std::vector<FileArgument> result;
  // One flag for each byte, all false: no character counts as a wildcard.
  for (const std::string& text : texts) result.push_back({text, std::vector<bool>(text.size(), false)});
  return result;
}

TEST(OptionTable, EachArgumentTakenInTurn) {
  struct Row {
    std::vector<std::string> arguments;
    std::string walked;
  };
  // An option that needs a value takes the next argument even if it looks like an option, so --to
  // --quiet gives 2=--quiet. The first -- ends the options, and a second one is an operand.
  const Row rows[] = {
      {{}, ""},
      {{"a", "--quiet", "b", "-q"}, "1= 1= [a] [b] "},
      {{"--to", "3", "--to=4", "--to="}, "2=3 2=4 2= "},
      {{"--to", "--quiet", "-N", "x", "-N=y"}, "2=--quiet 3=x 3=y "},
      {{"--to=a=b"}, "2=a=b "},
      {{"-", "--", "--quiet", "--", "-x"}, "[-] [--quiet] [--] [-x] "},
      {{"a", "--to"}, "[a] no value for --to"},
      {{"--to=1", "--quiet=1", "--to", "2"}, "2=1 unknown --quiet=1"},
      {{"-q", "-x", "--help"}, "1= unknown -x"},
      {{"--qui"}, "unknown --qui"},
      {{"---to=1"}, "unknown ---to=1"},
      {{"a", "--help", "--bogus"}, "[a] help --help"},
      {{"-h"}, "help -h"},
      {{"--version", "--help"}, "version --version"},
      {{"--", "--help"}, "[--help] "},
      {{"/?", "-q"}, platform::slashQuestionAsksUsage ? "help /?" : "1= [/?] "},
  };
  for (const Row& row : rows) {
    std::string given;
    for (const std::string& argument : row.arguments) given += argument + " ";
    EXPECT_EQ(described(walkCommandLine(table, arguments(row.arguments))), row.walked) << given;
  }
}

// An operand keeps which of its bytes are wildcards.
TEST(OptionTable, OperandsKeepTheirWildcards) {
  const std::vector<FileArgument> given = {{"*.wth", {true, false, false, false, false}}, {"-q", {false, false}}};
  const WalkedCommandLine line = walkCommandLine(table, given);
  // Fatal, since the next line indexes the first operand.
  ASSERT_EQ(line.operands.size(), 1u);
  EXPECT_EQ(line.operands[0].wildcard, given[0].wildcard);
}

}  // namespace
}  // namespace kelbar
