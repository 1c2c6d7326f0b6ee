// The exact-output test: a whole file in the layout is accepted only as kelbar's very bytes for the
// input's record bodies; each way of falling short is named.
#include <gtest/gtest.h>

#include "end_to_end/weather_files.h"
#include "identify/output_check.h"

namespace kelbar {
namespace {

using testing::Body;

// Checks checkExact and exactFileSize on files built from known record bodies. Each row frames the
// bodies in some layout, often with one deliberate difference, and names the layout asked for and
// the sentence expected; an empty sentence means the file is exact. The input is the bodies alone,
// without framing, so one input serves all four layouts.
std::vector<std::byte> bytesOf(const std::string& text) {
  const auto* data = reinterpret_cast<const std::byte*>(text.data());
  return {data, data + text.size()};
}

// Puts the bodies end to end with nothing between them, the form in which checkExact is given the
// input.
std::string joined(const std::vector<Body>& bodies) {
  std::string all;
  for (const Body& b : bodies) all += b;
  return all;
}

// Layout 3 with record 2 holding 100 bytes more than a body: blocks as the layout frames them.
std::string withLongRecord(const std::vector<Body>& bodies) {
  // Works on a copy, since the caller's bodies are also used for the other rows.
  std::vector<Body> longer = bodies;
  longer[1] += std::string(100, 'x');
  return testing::frameFile(3, longer);
}

TEST(OutputCheck, ExactSizesAreThoseOfTheFramedLayouts) {
  const std::vector<Body> bodies = testing::makeBodies(24, 5);
  for (const int layout : {1, 2, 3, 4})
    EXPECT_EQ(exactFileSize(static_cast<LayoutType>(layout)), testing::frameFile(layout, bodies).size()) << layout;
}

TEST(OutputCheck, AcceptsOnlyKelbarsBytesAndNamesEachDifference) {
  const std::vector<Body> bodies = testing::makeBodies(24, 7);
  const std::string input = joined(bodies);
  std::vector<Body> otherStation = bodies;
  // Flips one bit in the tenth record. Sizes and framing stay right, so only a comparison of the
  // data can find it.
  otherStation[9][100] ^= 1;
  // 23 of the 24 records: correctly framed as far as it goes, but not a whole file.
  std::vector<Body> cut(bodies.begin(), bodies.begin() + 23);
  struct Row {
    const char* what;
    int to;
    std::string file;
    std::string problem;
  };
  // The number after the description is the layout asked for, which need not be the one the file
  // is framed in, as "another layout" shows.
  const Row rows[] = {
      {"layout 1", 1, testing::frameFile(1, bodies), ""},
      {"layout 2", 2, testing::frameFile(2, bodies), ""},
      {"layout 3", 3, testing::frameFile(3, bodies), ""},
      {"layout 4", 4, testing::frameFile(4, bodies), ""},
      {"another layout", 3, testing::frameFile(1, bodies), "is in layout 1, not layout 3"},
      {"cut short", 2, testing::frameFile(2, cut), "is not a whole file in layout 2"},
      {"one byte of the weather data", 4, testing::frameFile(4, otherStation), "holds other weather data than the input"},
      {"no end marker", 3, testing::frameFile(3, bodies, false),
       "lacks the end marker 82 that ends a layout-3 file, which kelbar writes"},
      {"a further record", 1, testing::frameFile(1, bodies) + testing::frameFile(1, {bodies[0]}),
       "has bytes after its 24th record, which kelbar leaves out"},
      {"bytes after the end marker", 3, testing::frameFile(3, bodies) + "zz",
       "has bytes after its 24th record, which kelbar leaves out"},
      {"a long record", 3, withLongRecord(bodies), "has records longer than 6200 bytes, which kelbar cuts to 6200"},
  };
  for (const Row& row : rows) {
    // A copy that the check is free to change while it works; the comparison with row.file shows
    // that it was restored or never touched.
    std::vector<std::byte> bytes = bytesOf(row.file);
    const ExactCheck check = checkExact(bytes, static_cast<LayoutType>(row.to), input);
    EXPECT_EQ(check.problem, row.problem) << row.what;
    EXPECT_EQ(bytes, bytesOf(row.file)) << row.what << ": the bytes are handed back unchanged";
    if (check.identification.wholeLayout) {
      // Holds for faulty files too: a 25th record or 100 extra bytes in a record must not lengthen
      // the bodies handed back.
      EXPECT_EQ(check.bodies.size(), input.size()) << row.what;
    }
  }
}

}  // namespace
}  // namespace kelbar
