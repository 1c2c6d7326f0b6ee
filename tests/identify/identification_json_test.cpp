// The numbers of kelbar-inspect's JSON lines: a header's float in the fewest digits that read back
// as the same float, however many of the nine that may take.
#include "identify/identification_json.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace kelbar {
namespace {

TEST(JsonNumber, FewestDigitsThatGiveTheFloatBack) {
  struct Row {
    float value;
    const char* text;
  };
  const Row rows[] = {
      {44.12f, "44.12"},                 // as typed: no digits beyond what a person wrote
      {123.22f, "123.22"},
      {0x1.2e28f8p+5f, "37.770004"},     // the float after 37.77: eight digits, six give 37.77
      {0x1.e8e14ep+6f, "122.220024"},    // nine digits, eight give another float
      {-0x1.0ef5cp+5f, "-33.869995"},
      {0x1p-149f, "1e-45"},              // the smallest float
      {std::numeric_limits<float>::max(), "3.4028235e+38"},
      {1e10f, "1e+10"},
      {0.0f, "0"},
      {-0.0f, "-0"},
      {std::numeric_limits<float>::infinity(), "null"},  // JSON has no number for these
      {-std::numeric_limits<float>::infinity(), "null"},
      {std::numeric_limits<float>::quiet_NaN(), "null"},
  };
  for (const Row& row : rows) EXPECT_EQ(jsonNumber(row.value), row.text) << std::hexfloat << row.value;
}

// Floats spread over the whole finite range, each one read back as JSON readers of floats read it.
TEST(JsonNumber, EveryFloatReadsBackExactly) {
  int wrong = 0;
  for (std::uint64_t bits = 0; bits <= 0xFFFFFFFFu && wrong < 10; bits += 65521) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!std::isfinite(value)) continue;
    const std::string text = jsonNumber(value);
    const float back = std::strtof(text.c_str(), nullptr);
    if (std::bit_cast<std::uint32_t>(back) != std::bit_cast<std::uint32_t>(value)) {
      ADD_FAILURE() << std::hexfloat << value << " written " << text << " reads back as " << back;
      ++wrong;
    }
  }
}

}  // namespace
}  // namespace kelbar
