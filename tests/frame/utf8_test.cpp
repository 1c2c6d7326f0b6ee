// UTF-8 validity and the piecewise conversion to UTF-16, on every platform.
#include "frame/utf8.h"

#include <gtest/gtest.h>

namespace kelbar {
namespace {

TEST(Utf8, Validity) {
  struct Row {
    std::string bytes;
    bool valid;
  };
  const Row rows[] = {
      {"", true},
      {"plain.wth", true},
      {"Z\xC3\xBCrich \xCE\x91\xCE\xB8 \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x8C\xA7", true},
      {"\xEF\xBB\xBFname", true},      // a byte-order mark is a character like any other
      {"p_Z\x81rich.wth", false},     // code page 437 or 850
      {"caf\xE9", false},             // Windows-1252, cut short at the end
      {"\xC3", false},                // a character cut short
      {"\xC0\xAF", false},            // an overlong form
      {"\xE0\x80\xAF", false},        // an overlong three-byte form
      {"\xED\xA0\x80", false},        // a surrogate
      {"\xF4\x90\x80\x80", false},    // past U+10FFFF
      {"\xF5\x80\x80\x80", false},
      {"\xBC", false},                // a continuation byte alone
      {std::string("a\0b", 3), true},  // NUL is a character; the prompt refuses it elsewhere
  };
  for (const Row& row : rows) EXPECT_EQ(isValidUtf8(row.bytes), row.valid) << row.bytes;
}

TEST(Utf8, ConvertedInPiecesWithCharactersSplitBetweenThem) {
  Utf16Stream stream;
  EXPECT_EQ(stream.convert("Z\xC3"), u"Z");
  EXPECT_EQ(stream.convert("\xBCrich "), u"\u00FCrich ");
  EXPECT_EQ(stream.convert("\xE6"), u"");
  EXPECT_EQ(stream.convert("\x9D"), u"");
  EXPECT_EQ(stream.convert("\xB1\xF0\x9F"), u"\u6771");
  EXPECT_EQ(stream.convert("\x8C\xA7\r\n"), u"\U0001F327\r\n");  // a surrogate pair
  // Bytes that are not UTF-8 show as U+FFFD, one each, and the text goes on.
  EXPECT_EQ(stream.convert("a\x81" "b\xC3" "c\xED\xA0\x80"), u"a\uFFFDb\uFFFDc\uFFFD\uFFFD\uFFFD");
  // A start that cannot become a character is not held back.
  EXPECT_EQ(stream.convert("x\xE0\x80"), u"x\uFFFD\uFFFD");
  EXPECT_EQ(stream.convert("\xC3"), u"");
  EXPECT_EQ(stream.convert("y"), u"\uFFFDy");  // the held start meets no continuation
}

}  // namespace
}  // namespace kelbar
