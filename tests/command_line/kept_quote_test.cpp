// Arguments that kept a double quote: the argument shown, and what to write instead.
#include <gtest/gtest.h>

#include "command_line/kept_quote.h"
#include "frame/command_tail.h"

namespace kelbar {
namespace {

TEST(KeptQuote, SaysWhatToWriteInstead) {
  const std::string keeps = ": a backslash before a closing quote keeps the quote";
  struct Row {
    std::string argument;
    std::optional<std::string> problem;
  };
  // The suggestion takes the text before the first quote, less a backslash that ends it, and
  // offers it bare or with a doubled closing backslash: out" and out\" both give "out" or "out\\".
  // If nothing is left, as for "rest, the message stops after the reason.
  const Row rows[] = {
      {"out", std::nullopt},
      {"C:\\My Out\\", std::nullopt},
      {"out\"", "out\"" + keeps + ": write \"out\" or \"out\\\\\""},
      {"C:\\My Out\" --to 3 .", "C:\\My Out\" --to 3 ." + keeps + ": write \"C:\\My Out\" or \"C:\\My Out\\\\\""},
      {"out\\\"", "out\\\"" + keeps + ": write \"out\" or \"out\\\\\""},
      {"a\"b\"c", "a\"b\"c" + keeps + ": write \"a\" or \"a\\\\\""},
      {"\"rest", "\"rest" + keeps},
      {"\\\"", "\\\"" + keeps},
  };
  for (const Row& row : rows) EXPECT_EQ(keptQuoteProblem(row.argument), row.problem) << row.argument;
}

// However many backslashes stand before the kept quote, what was meant is the folder without them.
TEST(KeptQuote, EveryBackslashBeforeTheQuoteLeftOut) {
  const std::string said = R"(: a backslash before a closing quote keeps the quote: write "out" or "out\\")";
  for (const std::string argument : {R"(out" x)", R"(out\" x)", R"(out\\" x)", R"(out\\\" x)", R"(out\\\\" x)"})
    EXPECT_EQ(keptQuoteProblem(argument), argument + said) << argument;
}

// From the command line as Windows hands it over to what is said of it: an odd run of backslashes
// before the closing quote keeps the quote, an even run closes it and leaves nothing to say.
TEST(KeptQuote, FromTheCommandLine) {
  const std::string said = R"(: a backslash before a closing quote keeps the quote: write "sub dir" or "sub dir\\")";
  struct Row {
    std::string tail;
    std::vector<std::string> arguments;
    std::optional<std::string> problem;  // of the first argument
  };
  const Row rows[] = {
      {R"("sub dir\" .)", {R"(sub dir" .)"}, R"(sub dir" .)" + said},
      {R"("sub dir\\" .)", {R"(sub dir\)", "."}, std::nullopt},
      {R"("sub dir\\\" .)", {R"(sub dir\" .)"}, R"(sub dir\" .)" + said},
      {R"("sub dir\\\\" .)", {R"(sub dir\\)", "."}, std::nullopt},
      {R"("sub dir\\\\\" .)", {R"(sub dir\\" .)"}, R"(sub dir\\" .)" + said},
  };
  for (const Row& row : rows) {
    const std::vector<std::string> arguments = parseCommandTail(row.tail);
    EXPECT_EQ(arguments, row.arguments) << row.tail;
    EXPECT_EQ(arguments.empty() ? std::nullopt : keptQuoteProblem(arguments[0]), row.problem) << row.tail;
  }
}

}  // namespace
}  // namespace kelbar
