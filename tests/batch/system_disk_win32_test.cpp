// kelbar-batch's Windows disk on real files: a temporary file is hidden from the moment it is made
// (a leading dot hides nothing on Windows) and shown again under its output name; it is held by its
// run until then, so that no other can rename or delete it, and the sweep of killed runs' files
// removes what no run holds, whatever its name says.
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <vector>

#include "batch/batch_process.h"
#include "batch/system_disk.h"
#include "batch/temporary_files.h"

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
  // A file made and closed, as a killed run leaves one.
  void leave(const fsys::path& path) { std::ofstream(path, std::ios::binary) << "half a file"; }

  fsys::path dir;
};

// The handle by which this thread's run holds its temporary file.
HANDLE heldHandle(const std::string& path) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  runWhileInterruptWaits([&] { handle = reinterpret_cast<HANDLE>(heldTemporary(path).value_or(-1)); });
  return handle;
}

bool renameThrough(HANDLE handle, const fsys::path& to) {
  const std::wstring name = to.wstring();
  std::vector<std::uint64_t> buffer((sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t)) / 8 + 1, 0);
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
  std::copy(name.begin(), name.end(), info->FileName);
  return SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(buffer.size() * 8)) != 0;
}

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
  // attribute is what counts. Only the run's own handle can move it there.
  const fsys::path moved = dir / "moved.tmp";
  EXPECT_FALSE(MoveFileW(written.wstring().c_str(), moved.wstring().c_str())) << "moved by another handle";
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  ASSERT_TRUE(renameThrough(heldHandle(first.path), moved));
  EXPECT_TRUE(hidden(attributes(moved))) << "the hidden attribute belongs to the file";
  EXPECT_TRUE(disk.removeTemporary(first.path)) << "removed through its handle, whatever its name";
  EXPECT_FALSE(fsys::exists(moved));

  const Temporary second = disk.writeTemporary(dir.string(), bytes);
  ASSERT_EQ(second.error, 0);
  const fsys::path output = dir / "out.wth";
  ASSERT_EQ(disk.renameWithoutReplacing(second.path, output.string()), 0);
  EXPECT_FALSE(fsys::exists(fsys::u8path(second.path)));
  EXPECT_NE(attributes(output), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(hidden(attributes(output))) << "an output is never hidden";
  EXPECT_TRUE(DeleteFileW(output.wstring().c_str())) << "let go once renamed";
}

// The rename never replaces: a name taken is an existing-name error, both files stay as they were,
// and the temporary file is still the run's to remove.
// An input made a moment ago is read only through a handle that shares no writing: while another
// program holds it open for writing it is not read at all, and once that program lets it go it is.
TEST_F(Win32DiskTest, ARecentInputHeldOpenForWritingIsNotRead) {
  const fsys::path input = dir / "a.wth";
  leave(input);
  const HANDLE writer = CreateFileW(input.wstring().c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  BatchDisk& disk = systemDisk();
  const FileBytes held = disk.readInput(input.string(), 1 << 20);
  EXPECT_TRUE(held.recent);
  EXPECT_TRUE(held.beingWritten);
  EXPECT_TRUE(held.bytes.empty());
  // Not an input: the output name and the read-back are read whatever holds them.
  EXPECT_FALSE(disk.readWholeFile(input.string(), 1 << 20).beingWritten);
  CloseHandle(writer);
  const FileBytes free = disk.readInput(input.string(), 1 << 20);
  EXPECT_TRUE(free.recent);
  EXPECT_FALSE(free.beingWritten);
  EXPECT_EQ(free.bytes.size(), std::string("half a file").size());
  EXPECT_NE(free.modifiedAt, 0);
}

TEST_F(Win32DiskTest, TheRenameReplacesNothing) {
  BatchDisk& disk = systemDisk();
  const fsys::path output = dir / "out.wth";
  leave(output);
  const Temporary t = disk.writeTemporary(dir.string(), {std::byte{7}});
  ASSERT_EQ(t.error, 0);
  EXPECT_TRUE(existsError(disk.renameWithoutReplacing(t.path, output.string())));
  EXPECT_EQ(fsys::file_size(output), 11u);
  EXPECT_TRUE(fsys::exists(fsys::u8path(t.path)));
  EXPECT_TRUE(disk.removeTemporary(t.path));
  EXPECT_FALSE(fsys::exists(fsys::u8path(t.path)));
}

// Whose a file is, is told by whether a process holds it as a run holds its temporary files, not by
// the number in its name: one under this process's own number (a killed run's number that this run
// now has) goes, one that a process holds stays (even while it is read back), and this run's own
// stays until its rename, after which its output stays too.
TEST_F(Win32DiskTest, TheSweepRemovesWhatNoRunHolds) {
  BatchDisk& disk = systemDisk();
  const Temporary mine = disk.writeTemporary(dir.string(), {std::byte{1}});
  ASSERT_EQ(mine.error, 0);
  const fsys::path reused = dir / temporaryName(hostMark(), GetCurrentProcessId(), 999999);
  const fsys::path elsewhere = dir / temporaryName("00000000", 4294967280ul, 1);
  const fsys::path held = dir / temporaryName(hostMark(), 4294967280ul, 0);
  for (const fsys::path& path : {reused, elsewhere, held}) leave(path);
  const HANDLE holding = CreateFileW(held.wstring().c_str(), GENERIC_WRITE | DELETE, FILE_SHARE_READ, nullptr,
                                     OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(holding, INVALID_HANDLE_VALUE);
  const HANDLE reading = CreateFileW(fsys::u8path(mine.path).wstring().c_str(), GENERIC_READ,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                     nullptr);
  ASSERT_NE(reading, INVALID_HANDLE_VALUE);

  EXPECT_EQ(removeLeftTemporaries(disk, dir.string()).removed, 2u);
  EXPECT_FALSE(fsys::exists(reused));
  EXPECT_FALSE(fsys::exists(elsewhere));
  EXPECT_TRUE(fsys::exists(held));
  EXPECT_TRUE(fsys::exists(fsys::u8path(mine.path)));
  CloseHandle(reading);

  const fsys::path output = dir / "out.wth";
  ASSERT_EQ(disk.renameWithoutReplacing(mine.path, output.string()), 0);
  EXPECT_EQ(removeLeftTemporaries(disk, dir.string()).removed, 0u);
  CloseHandle(holding);
  EXPECT_EQ(removeLeftTemporaries(disk, dir.string()).removed, 1u) << "let go, it is a killed run's";
  EXPECT_FALSE(fsys::exists(held));
  EXPECT_EQ(fsys::file_size(output), 1u);
}

}  // namespace
}  // namespace kelbar::batch
