// The line rules of the file-name prompt over a byte source, and where they stop reading.
#include "units/standard_input.h"

#include <gtest/gtest.h>

namespace kelbar {
namespace {

TEST(PromptLine, LineRulesAndTheLongestName) {
  struct Row {
    std::string input;
    std::size_t longest;
    std::optional<std::string> line;
    std::size_t read;  // bytes taken from the source
  };
  using namespace std::string_literals;
  const Row rows[] = {
      {"", 8, std::nullopt, 0},
      {"\n", 8, "", 1},
      {"\r\n", 8, "", 2},
      {"name\nnext\n", 8, "name", 5},
      {"   name  \r\nnext", 8, "name  ", 11},  // leading blanks dropped, the rest trimmed later
      {"last", 8, "last", 4},
      {"a\rb\n", 8, "a\rb", 4},
      {"      abcd\n", 4, "abcd", 11},  // leading blanks are no part of the name's length
      {"abcd   \r\nnext", 4, "abcd", 9},
      {"abcde\nnext", 4, "abcde", 5},  // one byte too many, and no further byte read
      {"abcd  e\n", 4, "abcde", 7},
      {"abcd\rx\n", 4, "abcdx", 6},
      {"abcd\r\r\n", 4, "abcd\r", 6},
      {"abcd\0\0\0"s, 4, "abcd\0"s, 5},
  };
  for (const Row& row : rows) {
    std::size_t next = 0;
    const auto line = lineOf(
        [&](char& c) {
          if (next == row.input.size()) return false;
          c = row.input[next++];
          return true;
        },
        row.longest);
    EXPECT_EQ(line, row.line) << "'" << row.input << "'";
    EXPECT_EQ(next, row.read) << "'" << row.input << "'";
  }
}

}  // namespace
}  // namespace kelbar
