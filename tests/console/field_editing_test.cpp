// Field editors: every row of the integer, real and character tables.
#include "console/field_editing.h"

#include <bit>
#include <gtest/gtest.h>
#include <limits>

namespace kelbar {
namespace {

// n must not be negative: the cast would make it a huge length.
std::string blanks(int n) { return std::string(static_cast<std::size_t>(n), ' '); }

TEST(EditInteger, Table) {
  struct Row {
    std::int32_t value;
    int w;
    std::string field;
  };
  // The sign takes a column of its own: -999999 just fits 7, while -1 in 1 does not. A value that
  // does not fit fills the whole field with asterisks instead of losing digits. The lowest value
  // needs 11 columns and has no positive counterpart in 32 bits, so it cannot simply be negated.
  const Row rows[] = {
      {1989, 7, blanks(3) + "1989"}, {8, 7, blanks(6) + "8"},       {-5, 7, blanks(5) + "-5"},
      {6208, 6, blanks(2) + "6208"}, {-32437, 6, "-32437"},         {538976288, 6, "******"},
      {7, 3, blanks(2) + "7"},       {24, 3, blanks(1) + "24"},     {1, 1, "1"},
      {0, 1, "0"},                   {10, 1, "*"},                  {-2147483648, 11, "-2147483648"},
      {-2147483648, 10, "**********"}, {2147483647, 10, "2147483647"}, {-1, 1, "*"},
      {12345678, 7, "*******"},      {-1000000, 7, "*******"},      {-999999, 7, "-999999"},
  };
  for (const Row& row : rows) EXPECT_EQ(editInteger(row.value, row.w), row.field) << row.value << " I" << row.w;
}

TEST(EditReal, Table) {
  struct Row {
    float value;
    int w, d;
    std::string field;
  };
  const float inf = std::numeric_limits<float>::infinity();
  // Rounding goes by the stored float: 0.125 is an exact half and goes up to .13, but 2.675 is
  // stored just below its half and gives 2.67. At most seven significant digits are kept, so
  // 12345.678 with three decimals ends in a filling 0. A minus sign goes when only zeros remain
  // (-0.004), and a carry can add a column (99.996 to 100.00). The zero before the point is left
  // out unless d is 0.
  const Row rows[] = {
      {37.77f, 7, 2, blanks(2) + "37.77"},   {-122.43f, 7, 2, "-122.43"},
      {0.5f, 7, 2, blanks(4) + ".50"},       {-0.5f, 7, 2, blanks(3) + "-.50"},
      {0.0f, 7, 2, blanks(4) + ".00"},       {-0.0f, 7, 2, blanks(4) + ".00"},
      {-0.004f, 7, 2, blanks(4) + ".00"},    {-0.006f, 7, 2, blanks(3) + "-.01"},
      {0.125f, 7, 2, blanks(4) + ".13"},     {-37.775f, 7, 2, blanks(1) + "-37.78"},
      {8.0f, 7, 2, blanks(3) + "8.00"},      {99.996f, 7, 2, blanks(1) + "100.00"},
      {999.995f, 7, 2, blanks(1) + "999.99"}, {1000.0f, 7, 2, "1000.00"},
      {9999.995f, 7, 2, "*******"},          {-1234.5f, 7, 2, "*******"},
      {12345.678f, 7, 2, "*******"},         {12345.678f, 10, 3, blanks(1) + "12345.680"},
      {1234567.5f, 12, 2, blanks(2) + "1234568.00"}, {0.3f, 5, 0, blanks(3) + "0."},
      {0.7f, 5, 0, blanks(3) + "1."},        {inf, 7, 2, "1#INF.."},
      {-inf, 7, 2, "1#INF.."},               {2.675f, 7, 2, blanks(3) + "2.67"},
      {12345.0f, 7, 2, "*******"},           {1e-30f, 7, 2, blanks(4) + ".00"},
      {-1e-30f, 7, 2, blanks(4) + ".00"},    {0.0f, 5, 0, blanks(3) + "0."},
      {3.4e38f, 7, 2, "*******"},            {0.005f, 7, 2, blanks(4) + ".00"} /* stored below the half */,
      {-0.0049f, 7, 2, blanks(4) + ".00"},   {9.995f, 7, 2, blanks(3) + "9.99"}, {0.375f, 7, 2, blanks(4) + ".38"},
      {-99.996f, 7, 2, "-100.00"},           {123456.0f, 9, 1, blanks(1) + "123456.0"},
  };
  for (const Row& row : rows)
    EXPECT_EQ(editReal(row.value, row.w, row.d), row.field) << row.value << " F" << row.w << "." << row.d;
}

TEST(EditReal, InfinityAndNanTexts) {
  struct Row {
    std::uint32_t bits;
    int w;
    std::string field;
  };
  const Row rows[] = {
      {0x7F800000u, 7, "1#INF.."}, {0xFF800000u, 3, "1#I"},    {0xFFC00000u, 7, "1#IND.."},
      {0x7FC00000u, 7, "1#QNAN."}, {0xFFC00001u, 6, "1#QNAN"}, {0x7FFFFFFFu, 4, "1#QN"},
      {0x7F800001u, 8, "1#QNAN.."},  // a signaling NaN shows like a quiet one
  };
  for (const Row& row : rows)
    EXPECT_EQ(editReal(std::bit_cast<float>(row.bits), row.w, 2), row.field) << std::hex << row.bits;
}

// Short text is padded on the left and long text keeps its leftmost characters. integerBytes gives
// the low byte first, so 0x44434241 reads ABCD. Zero and control bytes pass unchanged, hence the
// explicit lengths.
TEST(EditCharacters, PadsOrCuts) {
  EXPECT_EQ(editCharacters("Liant/RM ", 9), "Liant/RM ");
  EXPECT_EQ(editCharacters("ABCD", 6), "  ABCD");
  EXPECT_EQ(editCharacters("ABCD", 2), "AB");
  EXPECT_EQ(editCharacters(integerBytes(0x44434241), 4), "ABCD");
  EXPECT_EQ(editCharacters(integerBytes(1), 4), std::string("\x01\0\0\0", 4));
  EXPECT_EQ(editCharacters(std::string_view("\x00\xff\r", 3), 3), std::string("\x00\xff\r", 3));
}

}  // namespace
}  // namespace kelbar
