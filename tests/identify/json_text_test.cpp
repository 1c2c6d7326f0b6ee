// JSON string literals: bytes one character each, or UTF-8 text kept.
#include "identify/json_text.h"

#include <gtest/gtest.h>

namespace kelbar {
namespace {

TEST(JsonText, EveryByteIsOneCharacter) {
  EXPECT_EQ(jsonString(std::string("a\"\\\r\n\x00\x7F\xFF", 8)), R"("a\"\\\u000D\u000A\u0000\u007F\u00FF")");
  EXPECT_EQ(jsonText("s\xC3\xBC" "d\x01\""), "\"s\xC3\xBC" "d\\u0001\\\"\"") << "UTF-8 kept, controls escaped";
  EXPECT_EQ(jsonText("a\xE2\x80\xA8" "b\xE2\x80\xA9\xE2\x80\xAA"), "\"a\\u2028b\\u2029\xE2\x80\xAA\"")
      << "no line break for a reader that breaks lines at the separators";
}

}  // namespace
}  // namespace kelbar
