// Blanks and letter case as the run-time library takes them in names and fields.
#include "frame/ascii_text.h"

#include <gtest/gtest.h>

namespace kelbar {
namespace {

TEST(AsciiText, TrimsBlanksOnly) {
  EXPECT_EQ(trimBlanks("  IN.WTH    "), "IN.WTH");
  EXPECT_EQ(trimBlanks("    "), "");
  EXPECT_EQ(trimBlanks("\tx "), "\tx");
  EXPECT_EQ(trimBlanks("my file.wth"), "my file.wth");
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
