// Damaged inputs of every layout: cut at many lengths, framing bytes changed, records of the
// wrong length, bytes after the last record. The expected outcome of each comes from the oracle's
// own reading of the file, not from the program; for a file cut short it also follows from where
// the cut falls: the records before it are kept and the one it falls in fails.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "end_to_end/e2e.h"
#include "end_to_end/layout_oracle.h"

namespace kelbar::testing {
namespace {

// One damaged input, with the text that identifies it in a failure message.
struct Case {
  std::string what;
  std::string file;
  // Set only for plain cuts, where the test can work out the outcome from the length and check the
  // oracle against it. For the other cases the oracle alone decides.
  std::optional<std::size_t> cut = {};  // the bytes kept of a whole file
};

const char* const shownNames[] = {"", "Liant/RM ", "Microway ", "Microsoft", "Lahey    "};
// The lead value each layout must show, by layout number. Layouts 3 and 4 show their first two
// bytes as a signed 16-bit number: 4B 81 is 0x814B, or 33099 - 65536 = -32437, and FD E1 is
// 0xE1FD, or -7683.
const std::int32_t shownExpected[] = {0, 6208, 6200, -32437, -7683};

std::vector<Case> casesFor(int layout, const std::vector<Body>& bodies) {
  const std::string valid = frameFile(layout, bodies);
  std::vector<Case> cases;
  // Lengths beyond the whole file are dropped here, so the loops below may overshoot the end.
  auto cut = [&](std::size_t n, const std::string& why) {
    if (n <= valid.size()) cases.push_back({why + " " + std::to_string(n), valid.substr(0, n), n});
  };
  for (std::size_t n = 0; n <= 64; ++n) cut(n, "cut at");
  for (std::size_t k = 0; k < 24; ++k)
    cut(leadBytes(layout) + k * recordBytes(layout) + recordBytes(layout) / 2, "cut inside record " + std::to_string(k + 1) + " at");
  // Boundary 24 is the end of the last record. Lengths up to 64 are already covered above, so the
  // test for 65 avoids repeating them. The sum is signed because d can be negative.
  for (std::size_t k = 0; k <= 24; ++k) {
    const std::size_t boundary = leadBytes(layout) + k * recordBytes(layout);
    for (int d = -2; d <= 2; ++d)
      if (static_cast<long>(boundary) + d >= 65) cut(boundary + static_cast<std::size_t>(d), "cut near boundary");
  }
  // A fixed start value per layout makes the same cuts on each run, so a failing length can be
  // reproduced.
  std::uint64_t state = 0x5DEECE66Dull + static_cast<std::uint64_t>(layout);
  for (int i = 0; i < 300; ++i) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat after short periods, so the higher ones are taken.
    // The remainder keeps the cut shorter than the whole file.
    cut((state >> 33) % valid.size(), "cut at random");
  }
  auto changed = [&](std::size_t at, int value, const std::string& why) {
    std::string f = valid;
    f[at] = static_cast<char>(value);
    cases.push_back({why + " at " + std::to_string(at), f});
  };
  for (const std::size_t r : {1u, 2u, 13u, 24u}) {
    // The first framing byte of record r. In record 1 it lies within the bytes of the lead test,
    // so the same damage can end as a header error there and as a record error further on.
    const std::size_t start = leadBytes(layout) + (r - 1) * recordBytes(layout);
    const std::string record = " in record " + std::to_string(r);
    if (layout == 3) {
      changed(start, 0x80, "first block length 0x80" + record);
      changed(start, 0x83, "first block length 0x83" + record);
      changed(start, 0xFF, "first block length 0xFF" + record);
      changed(start, 0x82, "end marker" + record);
      changed(start, 0x00, "empty record" + record);
      changed(start + 129, 0x80, "first block trailing byte" + record);
      // Each full block takes 130 bytes, so block 48 starts at 47 * 130 = 6110 and the 56-byte
      // last block at 6240. The trailing length byte of that one is at 6240 + 57 = 6297.
      changed(start + 6110, 0x38, "block 48 length" + record);
      changed(start + 6240, 0x39, "last block length" + record);
      changed(start + 6240, 0x37, "last block length" + record);
      changed(start + 6297, 0x39, "last block trailing byte" + record);
    } else {
      const std::size_t marker = layout == 4 ? 2 : 4;
      // The first and last byte of the leading marker, then of the trailing one. With 4-byte
      // markers these are offsets 0, 3, 6204 and 6207 of the record. Flipping a bit guarantees a
      // changed value.
      for (const std::size_t at : {start, start + marker - 1, start + marker + 6200, start + 2 * marker + 6199})
        changed(at, static_cast<unsigned char>(valid[at]) ^ 0x01, "marker byte" + record);
    }
  }
  changed(0, static_cast<unsigned char>(valid[0]) ^ 0x01, "lead byte");
  // 6208 is 0x1840 and 6200 is 0x1838, so this one byte turns the layout 1 marker into that of
  // layout 2.
  if (layout == 1) changed(0, 0x38, "first marker reads 6200");
  if (layout == 3) changed(valid.size() - 1, 0x00, "end marker damaged");  // after the last record
  // In layout 3 the byte 0x81 is also the length of a full block, so the tail looks like the start
  // of another record.
  cases.push_back({"bytes after the last record", valid + std::string(100, '\x81')});
  if (layout == 3) {
    // Lengths on both sides of 6200, and two extremes: an empty record, and 12800 bytes, which is
    // exactly 100 full blocks.
    for (const std::size_t length : {0u, 6000u, 6199u, 6201u, 6300u, 12800u}) {
      auto b = bodies;
      b[2].resize(length, 'x');
      cases.push_back({"record 3 of " + std::to_string(length) + " bytes", frameFile(3, b)});
    }
    cases.push_back({"no end marker", valid.substr(0, valid.size() - 1)});
  }
  return cases;
}

class DamagedFiles : public EndToEnd, public ::testing::WithParamInterface<int> {};

TEST_P(DamagedFiles, EachEndsAsTheFileStructureSays) {
  const int layout = GetParam();
  const auto bodies = makeBodies(24, 1234);
  const std::vector<Case> cases = casesFor(layout, bodies);
  int index = 0;
  for (const Case& c : cases) {
    // Output layouts rotate with the cases, which spreads them over all four without running each
    // case four times.
    const int output = 1 + index++ % 4;
    put("in", c.file);
    std::filesystem::remove(at("out"));
    const RunResult r = kelbar({std::to_string(layout), "in", std::to_string(output), "out"});
    const Expected e = expectConversion(c.file, layout);
    const std::string where = "layout " + std::to_string(layout) + ", " + c.what + ", into layout " + std::to_string(output);
    if (c.cut) {  // the oracle agrees with the file's structure
      const std::size_t n = *c.cut;
      // The test for fewer than 4 bytes comes first because subtracting the lead from an unsigned
      // 0 would wrap. For layout 1 cut at 9312, 9312 / 6208 gives 1 whole record, so record 2 must
      // fail.
      const std::size_t whole = n < 4 ? 0 : std::min<std::size_t>((n - leadBytes(layout)) / recordBytes(layout), 24);
      const Expected::End end = n < 4 ? Expected::End::tooShortForLead
                                : whole == 24 ? Expected::End::completed
                                              : Expected::End::recordError;
      ASSERT_EQ(e.end, end) << where;
      if (end == Expected::End::recordError) {
        ASSERT_EQ(e.failedRecord, static_cast<int>(whole) + 1) << where;
      }
      ASSERT_TRUE(e.records == std::vector<Body>(bodies.begin(), bodies.begin() + static_cast<std::ptrdiff_t>(whole)))
          << where;
    }

    auto lines = bannerLines();
    if (!e.records.empty()) {
      // The expected summary is built from the default header, so it holds only while the first 56
      // bytes of record 1 are undamaged.
      ASSERT_TRUE(e.records[0].substr(0, 56) == bodies[0].substr(0, 56)) << where << ": the header must be intact";
      for (const auto& l : summaryLines({})) lines.push_back(l);
    }
    switch (e.end) {
      case Expected::End::tooShortForLead:
        EXPECT_EQ(r.out, completedRun(bannerLines())) << where;
        EXPECT_EQ(r.err, report("6501", "READ", "in")) << where;
        EXPECT_EQ(r.status, 1) << where;
        break;
      case Expected::End::headerError:
        lines.push_back("");
        lines.push_back(std::string("File is not type ") + shownNames[layout]);
        lines.push_back("Expected record header of " + i6(shownExpected[layout]) + " found record header of " +
                        i6(e.leadValue));
        EXPECT_EQ(r.out, stoppedRun(lines)) << where;
        EXPECT_EQ(r.status, 2) << where;
        break;
      case Expected::End::recordError: {
        const std::string n = std::to_string(e.failedRecord);
        // The number is right-aligned in three columns: record 7 shows as "  7" and record 13 as "
        // 13".
        lines.push_back("Error in record" + std::string(3 - n.size(), ' ') + n +
                        ": Incorrect record length for file type " + shownNames[layout]);
        EXPECT_EQ(r.out, stoppedRun(lines)) << where;
        EXPECT_EQ(r.status, 2) << where;
        break;
      }
      case Expected::End::completed:
        lines.push_back("Processing completed");
        EXPECT_EQ(r.out, completedRun(lines)) << where;
        EXPECT_EQ(r.status, 0) << where;
        break;
    }
    // The output is opened only after the lead test passes. From then on even a failed run leaves
    // a correctly framed file of the records before the failure.
    if (e.end == Expected::End::tooShortForLead || e.end == Expected::End::headerError) {
      EXPECT_FALSE(fileExists(at("out"))) << where;
    } else {
      EXPECT_EQ(r.err, "") << where;
      EXPECT_TRUE(get("out") == frameFile(output, e.records)) << where;
    }
    EXPECT_TRUE(get("in") == c.file) << where;
    EXPECT_EQ(dir.entries().size(), fileExists(at("out")) ? 2u : 1u) << where << ": nothing else is created";
    if (::testing::Test::HasFailure()) break;  // one case's report is enough to go on
  }
  std::printf("layout %d: %zu damaged files\n", layout, cases.size());
}

INSTANTIATE_TEST_SUITE_P(EveryLayout, DamagedFiles, ::testing::Values(1, 2, 3, 4));

}  // namespace
}  // namespace kelbar::testing
