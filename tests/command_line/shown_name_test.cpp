// File names as kelbar-inspect shows them: nothing in a name reaches the terminal as a control.
#include <gtest/gtest.h>

#include "command_line/shown_name.h"
#include "frame/platform.h"

namespace kelbar {
namespace {

TEST(ShownName, ControlsAndInvalidUtf8AreEscaped) {
  struct Row {
    std::string name, shown;
  };
  const Row rows[] = {
      {"plain.wth", "plain.wth"},
      {"a b\t\r\n.wth", "a b\\x09\\x0D\\x0A.wth"},
      {"\x1b[2Jgood.wth", "\\x1B[2Jgood.wth"},
      {std::string("nul\0del\x7F", 8), "nul\\x00del\\x7F"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xA7.wth", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8C\xA7.wth"},  // é € 🌧
      {"c1 \xC2\x9B""31m", "c1 \\xC2\\x9B31m"},  // U+009B, the one-byte CSI
      {"latin1 caf\xE9.wth", "latin1 caf\\xE9.wth"},
      {"cut \xE2\x82", "cut \\xE2\\x82"},
      {"overlong \xC0\xAF \xE0\x80\xAF", "overlong \\xC0\\xAF \\xE0\\x80\\xAF"},
      {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
      {"past \xF4\x90\x80\x80 \xF5\x80", "past \\xF4\\x90\\x80\\x80 \\xF5\\x80"},
      {"lone \x80\xBF", "lone \\x80\\xBF"},
      {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(shownName(row.name), row.shown) << row.shown;
}

// A backslash is escaped where it is a byte of the name, and kept where it separates folders.
TEST(ShownName, Backslash) {
  const bool separates = platform::pathSeparators.find('\\') != std::string_view::npos;
  EXPECT_EQ(shownName("a\\x0A.wth"), separates ? "a\\x0A.wth" : "a\\\\x0A.wth");
}

}  // namespace
}  // namespace kelbar
