// Input recognition, type fields and record markers of the four layouts. The names and expected
// headers they print are compared byte for byte by the end-to-end tests.
#include "convert/layouts.h"

#include <gtest/gtest.h>

namespace kelbar {
namespace {

std::array<std::byte, 4> lead(int a, int b, int c, int d) {
  return {std::byte(a), std::byte(b), std::byte(c), std::byte(d)};
}

TEST(Layouts, LeadBytesRecognition) {
  struct Row {
    std::array<std::byte, 4> bytes;
    bool accepted[4];  // declared as layout 1, 2, 3, 4
  };
  // Each row is tried as all four layouts, so a lead accepted by its own layout must also be
  // refused by the other three. Layouts 1 and 2 need all four bytes to agree: 0x40 0x18 0 1
  // differs only in the last one and is refused.
  const Row rows[] = {
      {lead(0x40, 0x18, 0, 0), {true, false, false, false}},
      {lead(0x38, 0x18, 0, 0), {false, true, false, false}},
      {lead(0x4B, 0x81, 0x12, 0x34), {false, false, true, false}},  // bytes 2 and 3 not examined
      {lead(0x4B, 0x80, 0, 0), {false, false, false, false}},
      {lead(0xFD, 0xE1, 0x60, 0x99), {false, false, false, true}},  // byte 3 not examined
      {lead(0xFD, 0xE1, 0x61, 0), {false, false, false, false}},
      {lead(0x40, 0x18, 0, 1), {false, false, false, false}},
  };
  for (const Row& row : rows)
    for (int l = 1; l <= 4; ++l)
      EXPECT_EQ(leadBytesMatch(static_cast<LayoutType>(l), row.bytes), row.accepted[l - 1])
          << "layout " << l << " lead value " << leadValueOf(row.bytes);
  // The four bytes form a signed number, low byte first: here 0x5460E1FD. All bits set therefore
  // give -1.
  EXPECT_EQ(leadValueOf(lead(0xFD, 0xE1, 0x60, 0x54)), 1415635453);
  EXPECT_EQ(leadValueOf(lead(0xFF, 0xFF, 0xFF, 0xFF)), -1);
}

TEST(Layouts, TypeFields) {
  struct Row {
    const char* field;
    int layout;  // 0: not valid
  };
  // Valid is one digit from 1 to 4 in the first column followed by three blanks; a blank in front
  // or anything after the digit is refused.
  const Row rows[] = {{"1   ", 1}, {"2   ", 2}, {"3   ", 3}, {"4   ", 4}, {"5   ", 0}, {"0   ", 0},
                      {"12  ", 0}, {"1a  ", 0}, {"    ", 0}, {" 1  ", 0}, {"1  x", 0}};
  // The span has a fixed extent of 4, so a field must hold at least four characters.
  for (const Row& row : rows) {
    const auto layout = layoutFromTypeField(std::span<const char, 4>(row.field, 4));
    EXPECT_EQ(layout ? static_cast<int>(*layout) : 0, row.layout) << "'" << row.field << "'";
  }
}

// Layouts 1 and 2 need their own length in both markers, 6208 or 6200, so two equal markers are
// not enough. Layout 4 has two different two-byte markers, E1 60 and then 60 E9, and swapping them
// or repeating the first is refused.
TEST(Layouts, RecordMarkers) {
  const auto m6208 = lead(0x40, 0x18, 0, 0), m6200 = lead(0x38, 0x18, 0, 0);
  using L = LayoutType;
  EXPECT_TRUE(recordMarkersValid(L::liantRm, m6208, m6208));
  EXPECT_FALSE(recordMarkersValid(L::liantRm, m6200, m6200)) << "agreeing, but not 6208";
  EXPECT_FALSE(recordMarkersValid(L::liantRm, m6208, m6200));
  EXPECT_TRUE(recordMarkersValid(L::microway, m6200, m6200));
  EXPECT_FALSE(recordMarkersValid(L::microway, m6208, m6208));
  const std::array<std::byte, 2> e160{std::byte(0xE1), std::byte(0x60)}, e960{std::byte(0x60), std::byte(0xE9)};
  EXPECT_TRUE(recordMarkersValid(L::lahey, e160, e960));
  EXPECT_FALSE(recordMarkersValid(L::lahey, e960, e160));
  EXPECT_FALSE(recordMarkersValid(L::lahey, e160, e160));
  EXPECT_EQ(recordMarkersOf(L::lahey).size, 2u);
}

}  // namespace
}  // namespace kelbar
