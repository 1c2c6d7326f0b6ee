// The header summary's fields on the console, for the values whose editing matters, and every file
// type's name.
#include <limits>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

using HeaderSummary = EndToEnd;

// Each row goes through a whole run, layout 1 to layout 2, and the entire console text is
// compared, so a wrong field width or a stray record fails too.
TEST_F(HeaderSummary, FieldEditing) {
  struct Row {
    Header header;
    // Expected texts with their padding: the four numeric fields are 7 characters wide,
    // right-aligned.
    std::string year, latitude, longitude, timeZone, fileType;
  };
  // Starts from a default Header, so a row sets just the fields it tests and the others must show
  // the defaults, such as 1987 and 37.77.
  const auto with = [](auto change) {
    Header h;
    change(h);
    return h;
  };
  // A value too wide for its field gives asterisks: -1000000 needs 8 characters, as does 12345.00.
  // Rounding comes first: 99.996 becomes 100.00, and -0.004 becomes .00 without its sign, while
  // -0.006 keeps it as -.01.
  const Row rows[] = {
      {with([](Header& h) { h.year = 12345678; h.fileType = 1; }), "*******", "  37.77", " 122.22", "      8",
       "30-bit, Old format (QEB-1)"},
      {with([](Header& h) { h.year = -1000000; h.timeZone = -8; h.fileType = 2; }), "*******", "  37.77", " 122.22",
       "     -8", "60-bit, No Solar Data File"},
      {with([](Header& h) { h.year = -5; h.latitude = 0.5f; h.longitude = -122.43f; h.fileType = 3; }), "     -5",
       "    .50", "-122.43", "      8", "30-bit, No Solar Data File"},
      {with([](Header& h) { h.latitude = 12345.0f; h.longitude = -0.0f; h.fileType = 5; }), "   1987", "*******",
       "    .00", "      8", "30-bit, Solar Data on File"},
      {with([](Header& h) { h.latitude = -0.004f; h.longitude = 99.996f; h.fileType = 0; }), "   1987", "    .00",
       " 100.00", "      8", "60-bit, Old format (QEB-1)"},
      {with([](Header& h) { h.latitude = -0.006f; h.fileType = 6; }), "   1987", "   -.01", " 122.22", "      8",
       "Unknown weather file type "},
      {with([](Header& h) { h.fileType = -1; }), "   1987", "  37.77", " 122.22", "      8", "Unknown weather file type "},
      {with([](Header& h) { h.fileType = std::numeric_limits<std::int32_t>::max(); }), "   1987", "  37.77", " 122.22",
       "      8", "Unknown weather file type "},
      {with([](Header& h) { h.fileType = std::numeric_limits<std::int32_t>::min(); }), "   1987", "  37.77", " 122.22",
       "      8", "Unknown weather file type "},
      {with([](Header& h) { h.latitude = std::numeric_limits<float>::infinity(); }), "   1987", "1#INF..", " 122.22",
       "      8", "60-bit, Solar Data on File"},
  };
  int n = 0;
  for (const Row& row : rows) {
    const std::string name = "in" + std::to_string(++n);
    put(name, frameFile(1, makeBodies(24, 1, row.header)));
    const RunResult r = kelbar({"1", name, "2", name + ".out"});
    auto lines = bannerLines();
    // The last element is the blank record before the completion message; it is a std::string
    // because the braced list needs one element type.
    for (const std::string& line :
         {"Weather Name: " + row.header.name, "        Year:" + row.year, "    Latitude:" + row.latitude,
          "   Longitude:" + row.longitude, "   Time Zone:" + row.timeZone, "   File Type: " + row.fileType,
          std::string()})
      lines.push_back(line);
    lines.push_back("Processing completed");
    EXPECT_EQ(r.out, completedRun(lines)) << "row " << n;
    // Overflowing fields and unknown file types are only displayed; the run still succeeds.
    EXPECT_EQ(r.status, 0);
  }
}

TEST_F(HeaderSummary, NameBytesPassThroughUntranslated) {
  Header h;
  // The explicit length 7 keeps the NUL and the byte after it; 7 + 4 + 2 + 4 + 3 makes 20.
  h.name = std::string("\x01\x02\r\n\xFF\x00\x7F", 7) + "site  \x1B[0m   ";
  ASSERT_EQ(h.name.size(), 20u);
  put("in", frameFile(2, makeBodies(24, 2, h)));
  const RunResult r = kelbar({"2", "in", "1", "out"});
  EXPECT_NE(r.out.find("\r\nWeather Name: " + h.name + "\r\n"), std::string::npos);
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace kelbar::testing
