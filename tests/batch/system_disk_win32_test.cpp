// kelbar-batch's Windows disk on real files: a temporary file is hidden from the moment it is made
// (a leading dot hides nothing on Windows) and shown again under its output name.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

#include "batch/system_disk.h"

namespace kelbar::batch {
namespace {

namespace fsys = std::filesystem;

class Win32DiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fsys::temp_directory_path() / ("kelbar-batch-disk-" + std::to_string(GetCurrentProcessId()));
    fsys::remove_all(dir);
    fsys::create_directories(dir);
  }
  void TearDown() override { fsys::remove_all(dir); }
  DWORD attributes(const fsys::path& path) const { return GetFileAttributesW(path.wstring().c_str()); }
  static bool hidden(DWORD a) { return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_HIDDEN) != 0; }

  fsys::path dir;
};

TEST_F(Win32DiskTest, TemporaryHiddenWhileItExistsAndShownUnderItsName) {
  // Wine keeps the attribute beside the file where the file system can; elsewhere nothing is hidden.
  const fsys::path probe = dir / "probe";
  const HANDLE made = CreateFileW(probe.wstring().c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
  ASSERT_NE(made, INVALID_HANDLE_VALUE);
  CloseHandle(made);
  if (!hidden(attributes(probe))) GTEST_SKIP() << "this file system keeps no hidden attribute";

  BatchDisk& disk = systemDisk();
  const std::vector<std::byte> bytes{std::byte{1}, std::byte{2}, std::byte{3}};
  const Temporary first = disk.writeTemporary(dir.string(), bytes);
  ASSERT_EQ(first.error, 0);
  const fsys::path written = fsys::u8path(first.path);
  EXPECT_TRUE(written.filename().string().starts_with(".kelbar-")) << first.path;
  EXPECT_TRUE(hidden(attributes(written))) << first.path;
  // Under a name without the leading dot, which Wine shows as hidden by itself, the file's own
  // attribute is what counts.
  const fsys::path moved = dir / "moved.tmp";
  ASSERT_TRUE(MoveFileW(written.wstring().c_str(), moved.wstring().c_str()));
  EXPECT_TRUE(hidden(attributes(moved))) << "the hidden attribute belongs to the file";

  const Temporary second = disk.writeTemporary(dir.string(), bytes);
  ASSERT_EQ(second.error, 0);
  const fsys::path output = dir / "out.wth";
  ASSERT_EQ(disk.renameWithoutReplacing(second.path, output.string()), 0);
  EXPECT_FALSE(fsys::exists(fsys::u8path(second.path)));
  EXPECT_NE(attributes(output), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(hidden(attributes(output))) << "an output is never hidden";
}

}  // namespace
}  // namespace kelbar::batch
