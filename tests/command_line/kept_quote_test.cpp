// Arguments that kept a double quote: the argument shown, and what to write instead.
#include <gtest/gtest.h>

#include "command_line/kept_quote.h"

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

}  // namespace
}  // namespace kelbar
