// Blanks and letter case as the run-time library takes them in names and fields.
#include "frame/ascii_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kelbar {
namespace {

TEST(AsciiText, TrimsBlanksOnly) {
  EXPECT_EQ(trimBlanks("  IN.WTH    "), "IN.WTH");
  EXPECT_EQ(trimBlanks("    "), "");
  EXPECT_EQ(trimBlanks("\tx "), "\tx");
  EXPECT_EQ(trimBlanks("my file.wth"), "my file.wth");
}

// Each letter, from A to Z, is the same letter in either case, alone and in a name, either way round.
TEST(AsciiText, EveryLetterFromAToZInEitherCase) {
  for (char upper = 'A'; upper <= 'Z'; ++upper) {
    const char lower = static_cast<char>(upper - 'A' + 'a');
    const std::string a{upper}, b{lower};
    EXPECT_TRUE(equalIgnoringCase(a, b)) << a;
    EXPECT_TRUE(equalIgnoringCase(b, a)) << a;
    EXPECT_TRUE(equalIgnoringCase("IN" + a + ".WTH", "in" + b + ".wth")) << a;
    EXPECT_FALSE(equalIgnoringCase(a, upper == 'Z' ? "a" : std::string{static_cast<char>(lower + 1)})) << a;
  }
}

TEST(AsciiText, OnlyTheLettersAToZHaveACase) {
  EXPECT_TRUE(equalIgnoringCase("Aux.Wth", "aUX.wTH"));
  EXPECT_FALSE(equalIgnoringCase("AUX", "AUX "));
  // '@' and '`', '[' and '{' differ by the bit that separates the cases of letters.
  EXPECT_FALSE(equalIgnoringCase("@[", "`{"));
  EXPECT_FALSE(equalIgnoringCase("\xC4", "\xE4"));  // Ä and ä in Latin-1
}

}  // namespace
}  // namespace kelbar
