// Argument vector: count, blank-padded fetches, status rules.
#include "frame/arguments.h"

#include <array>
#include <gtest/gtest.h>
#include <optional>
#include <string>

#include "frame/run.h"

namespace kelbar {
namespace {

// Checks argument fetches against a run whose entries each test sets through use(). argumentCount
// and getArgument are given no run, so they answer for the one the guard has installed, and use()
// has to come first in a test. Two forms of fetch are covered: a fixed-width field, which is
// blank-padded or cut, and a string, which takes the whole entry. In both, the status is the
// entry's length, or -1 when there is no such entry.
class ArgumentsTest : public ::testing::Test {
 protected:
  // A run of its own on these entries, installed until the next.
  void use(std::initializer_list<const char*> entries) {
    // The guard goes before the run it refers to, because emplacing the new run destroys the old
    // one.
    installed_.reset();
    run_.emplace(std::vector<std::string>(entries.begin(), entries.end()));
    installed_.emplace(*run_);
  }
  std::optional<kelbar::Run> run_;
  // Declared after run_ and so destroyed before it, while the run still exists.
  std::optional<RunGuard> installed_;
};

TEST_F(ArgumentsTest, CountIncludesProgramName) {
  use({"kelbar"});
  EXPECT_EQ(argumentCount(), 1);
  use({"kelbar", "1", "IN.WTH", "3", "OUT.WTH"});
  EXPECT_EQ(argumentCount(), 5);
}

TEST_F(ArgumentsTest, FieldIsBlankPaddedAndStatusIsFullLength) {
  const std::string longName(45, 'x');
  use({"/usr/bin/kelbar", "1", "IN.WTH", "", longName.c_str()});
  struct Row {
    std::int16_t n;
    std::size_t width;
    std::string field;
    std::int16_t status;
  };
  // Status tells the entry's length, not the number of characters stored: 45 x's in a field of 40
  // give 45, so status > width means the field was cut.
  const Row rows[] = {
      {2, 40, "IN.WTH" + std::string(34, ' '), 6},
      {1, 4, "1   ", 1},
      {3, 4, "    ", 0},  // an empty argument exists: status 0, not -1
      {4, 40, std::string(40, 'x'), 45},
      {0, 16, "/usr/bin/kelbar ", 15},
      {2, 0, "", 6},
      {2, 3, "IN.", 6},
  };
  for (const Row& row : rows) {
    std::string field(row.width, '?');
    std::int16_t status = 99;
    getArgument(row.n, std::span<char>(field), status);
    EXPECT_EQ(field, row.field) << "n=" << row.n;
    EXPECT_EQ(status, row.status) << "n=" << row.n;
  }
}

TEST_F(ArgumentsTest, MissingEntryLeavesFieldUntouched) {
  use({"kelbar", "1"});
  // One past the last entry, then a negative number and both ends of the 16-bit range.
  for (std::int16_t n : {std::int16_t{2}, std::int16_t{-1}, std::int16_t{32767}, std::int16_t{-32768}}) {
    std::string field = "keep";
    std::int16_t status = 0;
    getArgument(n, std::span<char>(field), status);
    EXPECT_EQ(status, -1) << n;
    EXPECT_EQ(field, "keep") << n;
    std::string whole = "keep too";
    getArgument(n, whole, status);
    EXPECT_EQ(status, -1) << n;
    EXPECT_EQ(whole, "keep too") << n;
  }
}

TEST_F(ArgumentsTest, WholeFetchNeverCutsAndRepeatsAlike) {
  const std::string path = "/archive/" + std::string(200, 'd') + "/weather.wth";
  use({"kelbar", path.c_str()});
  std::string field;
  std::int16_t status = 0;
  getArgument(1, field, status);
  EXPECT_EQ(field, path);
  EXPECT_EQ(status, static_cast<std::int16_t>(path.size()));
  getArgument(1, field, status);  // fetching consumes nothing
  EXPECT_EQ(field, path);
}

TEST_F(ArgumentsTest, HugeEntryStatusStaysPositive) {
  const std::string huge(40000, 'a');
  use({"kelbar", huge.c_str()});
  std::array<char, 4> field{};
  std::int16_t status = 0;
  getArgument(1, field, status);
  // 40000 does not fit in 16 bits; wrapped it would be -25536, negative like the status of a
  // missing entry, so it stops at 32767.
  EXPECT_EQ(status, 32767);
  EXPECT_EQ(std::string(field.data(), 4), "aaaa");
}

}  // namespace
}  // namespace kelbar
