// Inputs cut short: at every record boundary and inside every record, for each input layout. The
// expected outcome follows from where the cut falls in the file's structure.
#include <filesystem>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

using DamagedInput = EndToEnd;

const char* const layoutNamesShown[] = {"", "Liant/RM ", "Microway ", "Microsoft", "Lahey    "};

TEST_F(DamagedInput, CutAtEveryRecordBoundaryAndInsideEveryRecord) {
  const auto bodies = makeBodies(24, 99);
  for (int from = 1; from <= 4; ++from) {
    const std::string whole = frameFile(from, bodies, false);
    for (std::size_t whole_records = 0; whole_records < 24; ++whole_records) {
      const std::size_t boundary = leadBytes(from) + whole_records * recordBytes(from);
      for (const std::size_t cut : {boundary, boundary + recordBytes(from) / 2, boundary + recordBytes(from) - 1}) {
        const int to = 1 + static_cast<int>((whole_records + static_cast<std::size_t>(from)) % 4);
        put("cut", whole.substr(0, cut));
        std::filesystem::remove(at("out"));
        const RunResult r = kelbar({std::to_string(from), "cut", std::to_string(to), "out"});
        const std::string where = "layout " + std::to_string(from) + " cut at " + std::to_string(cut);
        if (cut < 4) {  // not even the lead bytes
          EXPECT_EQ(r.err, report("6501", "READ", "cut")) << where;
          EXPECT_EQ(r.status, 1) << where;
          EXPECT_FALSE(fileExists(at("out"))) << where;
          continue;
        }
        auto lines = bannerLines();
        if (whole_records > 0)
          for (const auto& l : summaryLines({})) lines.push_back(l);
        const std::string number = std::to_string(whole_records + 1);
        lines.push_back("Error in record" + std::string(3 - number.size(), ' ') + number +
                        ": Incorrect record length for file type " + layoutNamesShown[from]);
        EXPECT_EQ(r.out, stoppedRun(lines)) << where;
        EXPECT_EQ(r.err, "") << where;
        EXPECT_EQ(r.status, 2) << where;
        const std::vector<Body> kept(bodies.begin(), bodies.begin() + static_cast<std::ptrdiff_t>(whole_records));
        EXPECT_TRUE(get("out") == frameFile(to, kept)) << where << " into layout " << to;
      }
    }
    // Cut right after the 24th record: complete (layout 3 without its end marker).
    put("cut", whole);
    EXPECT_EQ(kelbar({std::to_string(from), "cut", "1", "full" + std::to_string(from)}).status, 0) << from;
  }
}

}  // namespace
}  // namespace kelbar::testing
