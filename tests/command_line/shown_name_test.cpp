// File names as kelbar-inspect shows them: nothing in a name reaches the terminal as a control.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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

// The UTF-8 of a code point.
std::string utf8(char32_t code) {
  std::string s;
  if (code < 0x800) {
    s += static_cast<char>(0xC0 | (code >> 6));
  } else {
    s += static_cast<char>(0xE0 | (code >> 12));
    s += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  }
  s += static_cast<char>(0x80 | (code & 0x3F));
  return s;
}

std::string escapedBytes(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned char>(c));
    text += hex;
  }
  return text;
}

// A character that reorders what follows it (RLO shows "gpj.exe" for "exe.jpg") or breaks the line
// is escaped byte by byte; the characters beside each of them are kept as they are.
TEST(ShownName, CharactersThatReorderOrBreakALineAreEscaped) {
  const char32_t steering[] = {0x061C, 0x200E, 0x200F, 0x2028, 0x2029, 0x202A, 0x202B, 0x202C,
                               0x202D, 0x202E, 0x2066, 0x2067, 0x2068, 0x2069};
  for (const char32_t code : steering) {
    const std::string c = utf8(code);
    std::string name = "a", shown = "a";
    name.append(c).append("b.wth");
    shown.append(escapedBytes(c)).append("b.wth");
    EXPECT_EQ(shownName(name), shown) << std::hex << static_cast<unsigned>(code);
  }
  EXPECT_EQ(shownName("x\xE2\x80\xAEhtw.exe"), "x\\xE2\\x80\\xAEhtw.exe");

  const char32_t neighbours[] = {0x061B, 0x061D, 0x200D, 0x2010, 0x2027, 0x202F, 0x2065, 0x206A};
  for (const char32_t code : neighbours) {
    std::string name = "a";
    name.append(utf8(code)).append("b.wth");
    EXPECT_EQ(shownName(name), name) << std::hex << static_cast<unsigned>(code);
  }
}

// A backslash is escaped where it is a byte of the name, and kept where it separates folders.
TEST(ShownName, Backslash) {
  const bool separates = platform::pathSeparators.find('\\') != std::string_view::npos;
  EXPECT_EQ(shownName("a\\x0A.wth"), separates ? "a\\x0A.wth" : "a\\\\x0A.wth");
}

}  // namespace
}  // namespace kelbar
