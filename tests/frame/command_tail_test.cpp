// The command-tail rules, on every platform: quotes, backslashes, separators, the end of the tail.
#include "frame/command_tail.h"

#include <gtest/gtest.h>

namespace kelbar {
namespace {

using Arguments = std::vector<std::string>;

TEST(CommandTail, EveryRuleOfTheTable) {
  struct Row {
    std::string tail;
    Arguments arguments;
  };
  const Row rows[] = {
      {R"(1 "my file.wth" 3 out)", {"1", "my file.wth", "3", "out"}},
      {R"(ab"c d"e)", {"abc de"}},
      {R"(a\"b)", {"a\"b"}},
      {R"("a\\" b)", {"a\\", "b"}},
      {R"(a\\\"b)", {"a\\\"b"}},
      {R"(c:\dir\x)", {"c:\\dir\\x"}},
      {R"(x "" y)", {"x", "", "y"}},
      {R"("open to the end)", {"open to the end"}},
      {" \t 1 \t x\t ", {"1", "x"}},
      {"", {}},
      {" \t ", {}},
      {R"("a""b")", {"ab"}},                      // two quotes inside quotes add nothing
      {R"("""")", {""}},                          // quotes alone: one empty argument
      {R"(a\\\\"b c" d)", {"a\\\\b c", "d"}},     // four backslashes before a quote: two, and the quote opens
      {R"(a\\b\ c)", {"a\\\\b\\", "c"}},          // backslashes before anything else stay as they are
      {"one\rtwo", {"one"}},                      // the tail ends at a carriage return
      {std::string("one\0two", 7), {"one"}},      // or at a NUL byte
      {"Z\xC3\xBCrich \xCE\xB1.wth", {"Z\xC3\xBCrich", "\xCE\xB1.wth"}},  // bytes above 0x7F unchanged
  };
  for (const Row& row : rows) EXPECT_EQ(parseCommandTail(row.tail), row.arguments) << row.tail;
}

// One to five backslashes before a quote, outside quotes and inside them, with more after a blank:
// 2n backslashes give n and the quote opens or closes; 2n + 1 give n and a quote kept as a byte,
// the quoting unchanged, so that inside quotes the rest of the line joins the argument.
TEST(CommandTail, BackslashesBeforeAQuote) {
  struct Row {
    std::string tail;
    Arguments arguments;
  };
  const Row rows[] = {
      {R"(out\" more)", {R"(out")", "more"}},
      {R"(out\\" more)", {R"(out\ more)"}},
      {R"(out\\\" more)", {R"(out\")", "more"}},
      {R"(out\\\\" more)", {R"(out\\ more)"}},
      {R"(out\\\\\" more)", {R"(out\\")", "more"}},
      {R"("out\" more)", {R"(out" more)"}},
      {R"("out\\" more)", {R"(out\)", "more"}},
      {R"("out\\\" more)", {R"(out\" more)"}},
      {R"("out\\\\" more)", {R"(out\\)", "more"}},
      {R"("out\\\\\" more)", {R"(out\\" more)"}},
      {R"("out\"" more)", {R"(out")", "more"}},  // the kept quote, then the closing one
  };
  for (const Row& row : rows) EXPECT_EQ(parseCommandTail(row.tail), row.arguments) << row.tail;
}

TEST(CommandTail, TailOfAWholeCommandLine) {
  const auto tail = [](std::string_view line) { return std::string(commandTailOf(line)); };
  EXPECT_EQ(tail(R"("C:\Program Files\kelbar.exe" 1 x)"), " 1 x");
  EXPECT_EQ(tail(R"(kelbar.exe 1 x)"), " 1 x");
  EXPECT_EQ(tail(R"(C:\a"b c"\kelbar 1)"), " 1") << "quotes group inside the name too";
  EXPECT_EQ(tail(R"(C:\dir\"kelbar" "x)"), R"( "x)") << "no backslash escapes a quote in the name";
  EXPECT_EQ(tail(R"("unclosed 1)"), "");
  EXPECT_EQ(tail("kelbar"), "");
}

}  // namespace
}  // namespace kelbar
