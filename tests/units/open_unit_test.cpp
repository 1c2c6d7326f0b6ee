// OPEN, CLOSE and REWIND on the unit table, through the in-memory file system.
#include <gtest/gtest.h>
#include <optional>

#include "frame/platform.h"
#include "frame/system_errors.h"
#include "units/fake_file_system.h"
#include "units/system_causes.h"
#include "frame/run.h"
#include "units/unit_table.h"

namespace kelbar {
namespace {

using testing::bytes;
using testing::FakeFileSystem;
using testing::ScriptedPrompt;

constexpr auto B = UnitForm::BINARY;
constexpr auto U = UnitForm::UNFORMATTED;
constexpr auto OLD = UnitStatus::OLD;
constexpr auto NEW = UnitStatus::NEW;

class OpenUnitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs.files["IN.WTH"] = bytes({1, 2, 3, 4});
    fs.files[platform::nullDevice] = {};
    useArguments({"kelbar"});
  }
  // The statements take blank names' replacements from a run of their own on these entries.
  void useArguments(std::vector<const char*> entries) {
    installed.reset();
    run.emplace(std::vector<std::string>(entries.begin(), entries.end()));
    installed.emplace(*run);
  }
  int open(std::int16_t unit, std::string_view name, UnitForm form, UnitStatus status) {
    return table.open(unit, name, form, status, true);
  }

  FakeFileSystem fs;
  ScriptedPrompt prompt;
  UnitTable table{fs, prompt};
  std::optional<kelbar::Run> run;
  std::optional<RunGuard> installed;
};

TEST_F(OpenUnitTest, TrimmedNameAndStates) {
  ASSERT_EQ(open(10, "   IN.WTH      ", B, OLD), 0);
  const Unit* input = table.find(10);
  ASSERT_NE(input, nullptr);
  EXPECT_EQ(input->name, "IN.WTH");
  EXPECT_FALSE(input->writingState);
  EXPECT_FALSE(input->leadBytePending);
  EXPECT_EQ(table.slotOf(10), 1u);
  ASSERT_EQ(open(11, "OUT.WTH", U, NEW), 0);
  EXPECT_TRUE(table.find(11)->writingState);
  EXPECT_TRUE(table.find(11)->leadBytePending);
  EXPECT_EQ(table.slotOf(11), 2u);
  EXPECT_TRUE(fs.files.count("OUT.WTH"));
}

TEST_F(OpenUnitTest, SystemCausesBecomeErrorNumbers) {
  for (const testing::Cause& row : testing::openCauses()) {
    fs.openErrors["X"] = row.error;
    EXPECT_EQ(open(10, "X", B, OLD), row.expected) << "system error " << row.error;
    EXPECT_EQ(openFailureReason(row.error), row.reason) << "system error " << row.error;
    EXPECT_EQ(table.find(10), nullptr) << "a failed opening leaves the unit not connected";
  }
}

TEST_F(OpenUnitTest, ThreeAccessAttempts) {
  fs.files["RO.WTH"] = bytes({9});
  fs.readOnly.insert("RO.WTH");
  fs.calls.clear();
  ASSERT_EQ(open(10, "RO.WTH", B, OLD), 0);
  EXPECT_EQ(fs.callsOf("open").size(), 2u);
  EXPECT_EQ(table.find(10)->access, Access::readOnly);
  fs.calls.clear();
  EXPECT_EQ(open(11, "MISSING", B, OLD), 6416);
  EXPECT_EQ(fs.callsOf("open").size(), 3u);
}

// A NEW name found to exist is the answer, whatever happens to the name afterwards: the attempts
// with less access never create a file that no WRITE could fill.
TEST_F(OpenUnitTest, NewNameFoundToExistEndsTheAttempts) {
  for (const bool vanishes : {false, true}) {
    fs.files["TAKEN.WTH"] = bytes({7});
    if (vanishes) fs.vanishing.insert("TAKEN.WTH");
    fs.calls.clear();
    EXPECT_EQ(open(11, "TAKEN.WTH", B, NEW), 6415) << vanishes;
    EXPECT_EQ(fs.callsOf("open").size(), 1u) << vanishes;
    EXPECT_EQ(fs.files.count("TAKEN.WTH"), vanishes ? 0u : 1u) << "nothing is created";
    EXPECT_EQ(table.find(11), nullptr);
  }
}

TEST_F(OpenUnitTest, InvalidUnitNumber) {
  EXPECT_EQ(open(-32768, "IN.WTH", B, OLD), 6314);
  EXPECT_EQ(open(-32767, "IN.WTH", B, OLD), 0);
}

TEST_F(OpenUnitTest, DeviceNames) {
  fs.calls.clear();
  ASSERT_EQ(open(10, "user", B, NEW), 0);  // USER is the console; status is taken as OLD
  EXPECT_EQ(table.find(10)->name, "CON");
  EXPECT_EQ(table.find(10)->fd, 1);
  EXPECT_FALSE(table.find(10)->writingState);
  EXPECT_TRUE(fs.callsOf("open").empty());
  ASSERT_EQ(open(11, "Err.log", B, OLD), 0);
  EXPECT_EQ(table.find(11)->fd, 2);
  ASSERT_EQ(open(12, "NUL", B, NEW), 0);
  ASSERT_EQ(open(13, "nul.wth", B, OLD), 0);  // NUL may be connected several times
  EXPECT_EQ(open(14, "CON", B, OLD), 0);
  EXPECT_EQ(open(15, "NUL", U, OLD), 6202);
  EXPECT_EQ(open(15, "con.wth", U, NEW), 6202);
  EXPECT_EQ(open(15, "LPT2", B, OLD), 6416);  // the device node, never a file called LPT2
  EXPECT_FALSE(fs.files.count("LPT2"));
  table.closeAll();
  EXPECT_EQ(fs.openCount(), 0u);
}

TEST_F(OpenUnitTest, SameFileOnAnotherUnit) {
  ASSERT_EQ(open(10, "IN.WTH", B, OLD), 0);
  fs.calls.clear();
  EXPECT_EQ(open(11, "OUT.WTH", B, NEW), 0);
  EXPECT_TRUE(fs.callsOf("cwd").empty()) << "full paths are formed only when last components agree";
  const std::size_t files = fs.files.size();
  for (const char* name : {"IN.WTH", "in.wth", "./IN.WTH", "../user/In.Wth", "/home/user/IN.WTH", "/HOME/USER/in.WTH"})
    EXPECT_EQ(open(12, name, B, NEW), 6413) << name;
  EXPECT_EQ(fs.files.size(), files) << "nothing is created";
  EXPECT_EQ(open(12, "other/IN.WTH", B, NEW), 0);
  fs.cwd.clear();  // no full path can be formed: the names themselves are compared
  EXPECT_EQ(open(13, "in.wth", B, NEW), 6413);
  EXPECT_EQ(open(13, "./IN.WTH", B, NEW), 0);
}

TEST_F(OpenUnitTest, UnitAlreadyConnected) {
  ASSERT_EQ(open(10, "IN.WTH", B, OLD), 0);
  fs.calls.clear();
  EXPECT_EQ(open(10, "in.wth", B, OLD), 0);
  EXPECT_TRUE(fs.calls.empty()) << "same name and form: nothing changes";
  EXPECT_EQ(open(10, "IN.WTH", U, OLD), 6209);
  EXPECT_EQ(table.find(10)->form, B);
  ASSERT_EQ(open(10, "NEXT.WTH", B, NEW), 0);  // another name: the first file is closed first
  EXPECT_EQ(fs.callsOf("close").size(), 1u);
  EXPECT_EQ(table.find(10)->name, "NEXT.WTH");
  EXPECT_EQ(fs.openCount(), 1u);
}

TEST_F(OpenUnitTest, TwentyFileUnitsAtMost) {
  for (std::int16_t u = 1; u <= 20; ++u) ASSERT_EQ(open(u, "NUL", B, OLD), 0) << u;
  fs.calls.clear();
  EXPECT_EQ(open(21, "NEW.WTH", B, NEW), 6418);
  EXPECT_TRUE(fs.calls.empty()) << "no file is created when no slot is free";
  table.close(5);
  ASSERT_EQ(open(21, "NUL", B, OLD), 0);
  EXPECT_EQ(table.slotOf(21), 5u);  // the lowest free slot
}

TEST_F(OpenUnitTest, BlankNameTakesArgumentsThenPrompts) {
  useArguments({"kelbar", "", "IN.WTH"});
  fs.files["A.WTH"] = {};
  fs.files["B.WTH"] = {};
  prompt.answers = {"  A.WTH  ", "   ", "B.WTH"};
  // Argument 1 is taken but blank: the prompt follows without a line end first.
  ASSERT_EQ(open(10, "    ", B, OLD), 0);
  EXPECT_EQ(table.find(10)->name, "A.WTH");
  EXPECT_EQ(prompt.lineEnds, 0);
  EXPECT_EQ(prompt.shown, "File name missing or blank - please enter file name\r\nUNIT 10? ");
  ASSERT_EQ(open(11, "", B, OLD), 0);  // argument 2
  EXPECT_EQ(table.find(11)->name, "IN.WTH");
  prompt.shown.clear();
  ASSERT_EQ(open(12, "", B, OLD), 0);  // no argument left: line end, then the prompt until a name
  EXPECT_EQ(table.find(12)->name, "B.WTH");
  EXPECT_EQ(prompt.lineEnds, 1);
  EXPECT_EQ(prompt.shown, promptText(12) + promptText(12));
  EXPECT_EQ(open(13, "", B, OLD), -1);  // end of standard input: error 6501, -1 as an IOSTAT value
  EXPECT_EQ(promptText(-7), "File name missing or blank - please enter file name\r\nUNIT -7? ");
}

// The prompt's line stops one byte past the longest name the system opens: such a name is refused
// as the system would refuse it, and nothing is opened. An argument is handed to the system whole.
TEST_F(OpenUnitTest, TypedNameLongerThanTheSystemTakes) {
  const std::string longest(platform::longestFileName, 'n');
  fs.files[longest] = {};
  prompt.answers = {longest + "x", longest};
  fs.calls.clear();
  EXPECT_EQ(open(10, "", B, OLD), 6410);
  EXPECT_TRUE(fs.callsOf("open").empty());
  EXPECT_EQ(open(10, "", B, OLD), 0);
  EXPECT_EQ(table.find(10)->name, longest);
  fs.openErrors[longest + "x"] = systemError(SystemErrorKind::nameTooLong);
  EXPECT_EQ(open(11, longest + "x", B, OLD), 6410);
  EXPECT_EQ(fs.callsOf("open").size(), 4u) << "the argument's three attempts";
}

}  // namespace
}  // namespace kelbar
