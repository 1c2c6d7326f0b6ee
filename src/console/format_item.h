// Formats (constant lists of edit descriptors) and the output items they are applied to.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace kelbar {

struct FormatItem {
  enum class Kind { literal, slash, integer, real, characters };
  Kind kind;
  std::string_view text{};  // literal only
  int repeat = 1;           // characters only: rAw
  int width = 0;
  int decimals = 0;  // real only

  bool isData() const { return kind == Kind::integer || kind == Kind::real || kind == Kind::characters; }
};

constexpr FormatItem literal(std::string_view text) { return {FormatItem::Kind::literal, text}; }
constexpr FormatItem slash() { return {FormatItem::Kind::slash}; }
constexpr FormatItem integerField(int w) { return {FormatItem::Kind::integer, {}, 1, w}; }
constexpr FormatItem realField(int w, int d) { return {FormatItem::Kind::real, {}, 1, w, d}; }
constexpr FormatItem characterField(int w, int repeat = 1) {
  return {FormatItem::Kind::characters, {}, repeat, w};
}

// One element of an output list. A run of 32-bit words given as one element supplies one integer
// item per word, in ascending order.
struct OutputItem {
  enum class Kind { integer, real, characters, integerWords };
  Kind kind;
  std::int32_t integer = 0;
  float real = 0.0f;
  std::string_view characters{};
  std::span<const std::int32_t> words{};

  static OutputItem of(std::int32_t value) { return {Kind::integer, value}; }
  static OutputItem of(float value) { return {Kind::real, 0, value}; }
  static OutputItem of(std::string_view text) { return {Kind::characters, 0, 0.0f, text}; }
  static OutputItem of(std::span<const std::int32_t> run) { return {Kind::integerWords, 0, 0.0f, {}, run}; }
};

}  // namespace kelbar
