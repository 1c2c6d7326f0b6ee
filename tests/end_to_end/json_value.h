// A strict reader of one JSON text, for the tests that take kelbar-inspect's JSON lines apart: it
// refuses what a JSON parser must refuse (a raw control character in a string, invalid UTF-8, a
// number in a form JSON does not have, anything after the value), so a line it reads is JSON.
// The tests' own rather than nlohmann's json (Debian's nlohmann-json3-dev, which builds for the
// Windows tests too): that one takes a repeated key, and keeps a number as its value and not as
// written, while these tests refuse the one and compare kelbar-inspect's numbers by their text.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kelbar::testing {

struct JsonValue {
  enum Kind { null, boolean, number, string, array, object } kind = null;
  bool truth = false;
  double value = 0;  // a number
  std::string text;  // a string's characters in UTF-8; a number as written
  std::vector<JsonValue> items;
  std::vector<std::pair<std::string, JsonValue>> members;  // in their order

  // The member of that key; a null value (and a test failure) when there is none.
  const JsonValue& operator[](std::string_view key) const;
  bool has(std::string_view key) const;
  std::vector<std::string> keys() const;
};

// Empty when the text is not exactly one JSON value (blanks around it allowed); why in *error.
std::optional<JsonValue> parseJson(std::string_view text, std::string* error = nullptr);

}  // namespace kelbar::testing
