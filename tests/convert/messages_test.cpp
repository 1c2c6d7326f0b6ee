// The header summary's output list, taken from the first record's words. The messages' texts are
// compared byte for byte by the end-to-end tests.
#include "convert/messages.h"

#include <bit>
#include <gtest/gtest.h>

namespace kelbar {
namespace {

TEST(Messages, HeaderSummaryValuesComeFromWordsOneToNineAndFourteen) {
  WeatherRecord r;
  const auto put = [&](int word, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) r.bytes[static_cast<std::size_t>(4 * (word - 1) + i)] = std::byte((value >> (8 * i)) & 0xFF);
  };
  put(1, 0x44434241);
  put(6, 1989);
  put(7, std::bit_cast<std::uint32_t>(37.77f));
  put(8, std::bit_cast<std::uint32_t>(-122.43f));
  put(9, static_cast<std::uint32_t>(-8));
  put(14, 3);
  const HeaderSummaryValues v = headerSummaryValues(r);
  EXPECT_EQ(v.nameAndYear[0], 0x44434241);
  EXPECT_EQ(v.nameAndYear[5], 1989);
  EXPECT_EQ(v.latitude, 37.77f);
  EXPECT_EQ(v.longitude, -122.43f);
  EXPECT_EQ(v.timeZone, -8);
  EXPECT_EQ(v.fileType, "30-bit, No Solar Data File");
}

}  // namespace
}  // namespace kelbar
