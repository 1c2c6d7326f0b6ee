// A recursive-descent reader of JSON, strict where JSON is.
#include "end_to_end/json_value.h"

#include <cstdlib>
#include <gtest/gtest.h>

namespace kelbar::testing {
namespace {

// A cursor over one text: at_ only moves forward, and a function that reads a value leaves it just
// past what it took. A failure travels up as an empty optional or false, with its reason kept in
// error, so a Reader serves for one document() call.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> document() {
    std::optional<JsonValue> v = value(0);
    blanks();
    // Testing v first keeps an earlier failure from being judged by where it stopped. For "[] []"
    // the first array is read, the blank skipped, and at_ is 3 of 5, so the text is refused.
    if (v && at_ != text_.size()) return fail("text after the value");
    return v;
  }
  std::string error;

 private:
  std::nullopt_t fail(const std::string& why) {
    // Only the first reason is kept. It is the innermost one, so the broader "no key" that
    // object() reports after string() has failed does not replace it.
    if (error.empty()) error = why + " at byte " + std::to_string(at_);
    return std::nullopt;
  }
  bool failed(const std::string& why) {
    fail(why);
    return false;
  }
  void blanks() {
    while (at_ < text_.size() && (text_[at_] == ' ' || text_[at_] == '\t' || text_[at_] == '\n' || text_[at_] == '\r'))
      ++at_;
  }
  // Moves at_ only on a full match, so a caller can try one word after another. At the end of the
  // text substr gives an empty view, which matches no word.
  bool take(std::string_view word) {
    if (text_.substr(at_, word.size()) != word) return false;
    at_ += word.size();
    return true;
  }
  bool digits() {
    const std::size_t start = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') ++at_;
    return at_ > start;
  }

  std::optional<JsonValue> value(int depth) {
    // The outermost value has depth 0, so 33 nested arrays are read and a 34th is refused. This
    // bounds the recursion, and with it the stack.
    if (depth > 32) return fail("nested too deep");
    blanks();
    JsonValue v;
    if (at_ == text_.size()) return fail("no value");
    const char c = text_[at_];
    if (take("null")) return v;
    if (take("true") || take("false")) {
      v.kind = JsonValue::boolean;
      // c was read before take() moved at_, so it still tells true from false.
      v.truth = c == 't';
      return v;
    }
    if (c == '"') {
      v.kind = JsonValue::string;
      if (!string(v.text)) return std::nullopt;
      return v;
    }
    if (c == '[') return array(depth);
    if (c == '{') return object(depth);
    // Whatever starts no other kind of value ends up here, so "nul" and "NaN" are refused as "not
    // a value".
    return number();
  }

  std::optional<JsonValue> number() {
    const std::size_t start = at_;
    take("-");
    // A leading zero stands alone: of "01" only the 0 is taken, and the caller then refuses the 1
    // that is left.
    if (!take("0") && !digits()) return fail("not a value");
    if (take(".") && !digits()) return fail("no digit after the point");
    if (take("e") || take("E")) {
      if (!take("+")) take("-");
      if (!digits()) return fail("no digit in the exponent");
    }
    JsonValue v;
    v.kind = JsonValue::number;
    v.text = std::string(text_.substr(start, at_ - start));
    v.value = std::strtod(v.text.c_str(), nullptr);
    return v;
  }

  std::optional<JsonValue> array(int depth) {
    JsonValue v;
    v.kind = JsonValue::array;
    ++at_;
    blanks();
    // The empty array is settled before the loop, because after a comma another item must follow:
    // in "[1,]" value() meets the bracket and fails.
    if (take("]")) return v;
    for (;;) {
      std::optional<JsonValue> item = value(depth + 1);
      if (!item) return std::nullopt;
      v.items.push_back(std::move(*item));
      blanks();
      if (take("]")) return v;
      if (!take(",")) return fail("no comma between items");
    }
  }

  std::optional<JsonValue> object(int depth) {
    JsonValue v;
    v.kind = JsonValue::object;
    ++at_;
    blanks();
    if (take("}")) return v;
    for (;;) {
      blanks();
      std::string key;
      if (at_ == text_.size() || text_[at_] != '"' || !string(key)) return fail("no key");
      blanks();
      if (!take(":")) return fail("no colon after a key");
      std::optional<JsonValue> member = value(depth + 1);
      if (!member) return std::nullopt;
      if (v.has(key)) return fail("the key " + key + " twice");
      v.members.emplace_back(std::move(key), std::move(*member));
      blanks();
      if (take("}")) return v;
      if (!take(",")) return fail("no comma between members");
    }
  }

  // Picks the shortest form for c: U+00E9 is below 0x800 and becomes C3 A9. Surrogate halves must
  // be joined or refused before the call, since they are not checked here.
  static void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (c >> 18));
      out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }

  std::optional<char32_t> hex4() {
    if (at_ + 4 > text_.size()) return std::nullopt;
    char32_t c = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[at_++];
      const int d = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
      if (d < 0) return std::nullopt;
      c = c * 16 + static_cast<char32_t>(d);
    }
    return c;
  }

  // One UTF-8 character of the text, checked: no overlong form, surrogate or value past U+10FFFF.
  bool utf8Character(std::string& out) {
    const auto lead = static_cast<unsigned char>(text_[at_]);
    const int length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || at_ + length > text_.size()) return false;
    // Strips the length bits from the lead byte: for C3 A9 the mask is 0x1F, leaving 3, and the
    // next byte makes it (3 << 6) | 0x29 = 0xE9.
    char32_t c = lead & (0x7F >> length);
    for (int i = 1; i < length; ++i) {
      const auto next = static_cast<unsigned char>(text_[at_ + i]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    // The smallest value that needs this length. E0 80 AF decodes to 0x2F, below 0x800, and is
    // refused as overlong.
    const char32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    out.append(text_.substr(at_, length));
    at_ += length;
    return true;
  }

  // Expects at_ on the opening quote and appends the decoded characters to out, which may hold a
  // part of them after a failure.
  bool string(std::string& out) {
    ++at_;  // the opening quote
    for (;;) {
      if (at_ == text_.size()) return failed("a string without its closing quote");
      // Unsigned, or bytes from 0x80 up could be negative and be taken for control characters.
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        ++at_;
        return true;
      }
      if (c < 0x20) return failed("a control character in a string");
      if (c >= 0x80) {
        if (!utf8Character(out)) return failed("invalid UTF-8");
        continue;
      }
      ++at_;
      if (c != '\\') {
        out += static_cast<char>(c);
        continue;
      }
      if (at_ == text_.size()) return failed("an escape cut short");
      const char e = text_[at_++];
      // The two strings pair up by position: n is at index 5 of the first, the line feed at index
      // 5 of the second.
      const std::string_view simple = "\"\\/bfnrt", meant = "\"\\/\b\f\n\r\t";
      if (const std::size_t k = simple.find(e); k != std::string_view::npos) {
        out += meant[k];
        continue;
      }
      if (e != 'u') return failed("an unknown escape");
      std::optional<char32_t> u = hex4();
      if (!u) return failed("a bad \\u escape");
      if (*u >= 0xD800 && *u <= 0xDBFF) {
        std::optional<char32_t> low = take("\\u") ? hex4() : std::nullopt;
        if (!low || *low < 0xDC00 || *low > 0xDFFF) return failed("a lone surrogate");
        // Each half carries ten bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
        u = 0x10000 + ((*u - 0xD800) << 10) + (*low - 0xDC00);
      } else if (*u >= 0xDC00 && *u <= 0xDFFF) {
        return failed("a lone surrogate");
      }
      appendUtf8(out, *u);
    }
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

const JsonValue& JsonValue::operator[](std::string_view key) const {
  for (const auto& [k, v] : members)
    if (k == key) return v;
  ADD_FAILURE() << "no key " << key;
  // Static, so the reference returned outlives the call and a chained lookup can go on after the
  // failure is recorded.
  static const JsonValue none;
  return none;
}

bool JsonValue::has(std::string_view key) const {
  for (const auto& member : members)
    if (member.first == key) return true;
  return false;
}

std::vector<std::string> JsonValue::keys() const {
  std::vector<std::string> names;
  for (const auto& member : members) names.push_back(member.first);
  return names;
}

std::optional<JsonValue> parseJson(std::string_view text, std::string* error) {
  Reader reader(text);
  std::optional<JsonValue> v = reader.document();
  // Written on success too, as an empty string, so a reason from an earlier call does not linger.
  if (error) *error = reader.error;
  return v;
}

}  // namespace kelbar::testing
