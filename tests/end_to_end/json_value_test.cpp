// The tests' JSON reader, which the JSON lines of kelbar-inspect are checked with: it must refuse
// what is not JSON, or a test could pass on broken output.
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "end_to_end/json_value.h"

namespace kelbar::testing {
namespace {

// The reader refuses what is not JSON, so a line it reads is JSON.
TEST(JsonReader, RefusesWhatIsNotJson) {
  const char* good[] = {R"({"a":[1,-0.5,2e+04,true,false,null],"b":"\u00e9\ud83d\ude00\\\"","c":{}})", " [] ",
                        "\"m\xC3\xA9t\""};
  for (const char* text : good) EXPECT_TRUE(parseJson(text)) << text;
  const std::string bad[] = {"", "{", R"({"a":1,})", R"({"a" 1})", "[1 2]", "01", "1.", "1e", ".5", "+1", "nul",
                             "NaN", "[] []", R"({"a":1,"a":2})", "\"a\nb\"", R"("\x41")", R"("\ud800")",
                             "\"\xE9\"", "\"\xC0\xAF\"", "\"\xE0\x80\xAF\"", "\"\xED\xA0\x80\""};
  for (const std::string& text : bad) EXPECT_FALSE(parseJson(text)) << text;
  const std::optional<JsonValue> v = parseJson(R"({"x":[1,"\u00e9\ud83d\ude00"]})");
  ASSERT_TRUE(v);
  EXPECT_EQ((*v)["x"].items[1].text, "\xC3\xA9\xF0\x9F\x98\x80");
  EXPECT_EQ((*v)["x"].items[0].value, 1);
}

}  // namespace
}  // namespace kelbar::testing
