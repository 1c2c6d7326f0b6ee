// The read-only file system never hands a writing open or a write to the system below it.
#include "identify/read_only_file_system.h"

#include <gtest/gtest.h>

#include "frame/system_errors.h"
#include "units/fake_file_system.h"
#include "units/unit_table.h"

namespace kelbar {
namespace {

using testing::bytes;

// Puts ReadOnlyFileSystem over a fake that records its calls, then checks both the errors returned
// and what reached the fake. Opens that ask for writing are refused, and so are writes on a handle
// opened for reading. The second test goes through UnitTable, to show that units still open on
// such a system and fail with their usual numbers.
TEST(ReadOnlyFileSystem, OpensEverythingReadOnly) {
  testing::FakeFileSystem below;
  below.files["IN"] = bytes({1, 2, 3});
  ReadOnlyFileSystem fs(below);
  EXPECT_EQ(fs.open("IN", Access::readWrite, false).error, systemError(SystemErrorKind::accessDenied));
  EXPECT_EQ(fs.open("IN", Access::writeOnly, false).error, systemError(SystemErrorKind::accessDenied));
  EXPECT_EQ(fs.open("MISSING", Access::readWrite, false).error, systemError(SystemErrorKind::notFound)) << "a missing file still reads as missing";
  // The last argument asks for the file to be created; the refusal must come before the system
  // below creates anything.
  EXPECT_EQ(fs.open("NEW", Access::readWrite, true).error, systemError(SystemErrorKind::accessDenied));
  EXPECT_FALSE(below.files.count("NEW"));
  const SystemResult opened = fs.open("IN", Access::readOnly, false);
  ASSERT_TRUE(opened.ok());
  const std::byte b{9};
  // The handle is valid, but the write is refused without being passed down, as the empty call
  // list shows.
  EXPECT_EQ(fs.write(static_cast<int>(opened.value), &b, 1).error, systemError(SystemErrorKind::badHandle));
  EXPECT_EQ(below.callsOf("write").size(), 0u);
  EXPECT_EQ(below.openCount(), 1u) << "the refused attempts left nothing open";
  EXPECT_EQ(below.accessOf(static_cast<int>(opened.value)), Access::readOnly);
}

TEST(ReadOnlyFileSystem, UnitsOpenReadOnlyAndKeepTheirErrorNumbers) {
  testing::FakeFileSystem below;
  below.files["IN"] = bytes({1, 2, 3, 4});
  ReadOnlyFileSystem fs(below);
  testing::ScriptedPrompt prompt;
  UnitTable table(fs, prompt);
  ASSERT_EQ(table.open(10, "IN", UnitForm::BINARY, UnitStatus::OLD, true), 0);
  // The unit opens without error although writing is refused, and its entry records the access it
  // really got.
  EXPECT_EQ(table.find(10)->access, Access::readOnly);
  EXPECT_EQ(table.open(11, "MISSING", UnitForm::BINARY, UnitStatus::OLD, true), 6416);
  // A new file would have to be created, so this is access denied (6414), while the missing old
  // file above keeps file not found (6416).
  EXPECT_EQ(table.open(12, "OUT", UnitForm::BINARY, UnitStatus::NEW, true), 6414);
}

}  // namespace
}  // namespace kelbar
