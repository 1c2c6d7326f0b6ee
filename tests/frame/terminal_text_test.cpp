// Control bytes as a terminal is shown them.
#include "frame/terminal_text.h"

#include <gtest/gtest.h>

namespace kelbar {
namespace {

TEST(TerminalText, ControlBytesBecomeQuestionMarksOneForOne) {
  using namespace std::string_literals;
  struct Row {
    std::string bytes, shown;
  };
  const Row rows[] = {
      {"plain name.wth", "plain name.wth"},
      {"a\nrun-time error\r\n", "a?run-time error??"},
      {"\x1B[31mred\x1B[0m", "?[31mred?[0m"},
      {"\0\x01\x1F\x20\x7E\x7F"s, "??? ~?"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xA7", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xA7"},  // UTF-8 stays
      {"\xC2\x9B" "2J \xC2\x80\xC2\x9F\xC2\xA0", "??2J ????\xC2\xA0"},  // C1 controls in UTF-8; U+00A0 stays
      {"\x9B" "2J \x80\xA0\xFF", "?2J ?\xA0\xFF"},  // single bytes: 0x80 to 0x9F are C1 controls
      {"\xE2\x82", "\xE2?"},  // a character cut short is no character: its 0x82 stands alone
  };
  for (const Row& row : rows) {
    EXPECT_EQ(withoutControlBytes(row.bytes), row.shown) << row.bytes;
    EXPECT_EQ(withoutControlBytes(row.bytes).size(), row.bytes.size());
  }
}

}  // namespace
}  // namespace kelbar
