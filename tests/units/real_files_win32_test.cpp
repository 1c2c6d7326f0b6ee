// The opening rules on real files on Windows: the error codes of CreateFileW, names in UTF-8, the
// same-file check through GetFullPathNameW, devices, and what an interrupt removes.
#include <fcntl.h>
#include <io.h>

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <windows.h>

#include "frame/system_errors.h"

#include "frame/interrupt.h"
#include "units/fake_file_system.h"
#include "units/file_names.h"
#include "units/unit_table.h"

namespace kelbar {
namespace {

namespace fsys = std::filesystem;
// Runs the unit table against the real Windows file system, where refusals, sharing and name rules
// differ from POSIX. Each test of the fixture gets its own current directory holding a four-byte
// IN.WTH, opens units by name, and compares error numbers and the contents left on disk. Handles
// matter here, since an open file can block deletion, so the table is emptied before the directory
// goes. The pipe test stands apart and uses the file system object directly, without a unit table.
constexpr auto B = UnitForm::BINARY;
constexpr auto OLD = UnitStatus::OLD;
constexpr auto NEW = UnitStatus::NEW;

class RealFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous = fsys::current_path();
    // The process id keeps test processes running at the same time out of each other's
    // directories; leftovers under a reused id are removed next.
    dir = fsys::temp_directory_path() / ("kelbar-units-" + std::to_string(GetCurrentProcessId()));
    fsys::remove_all(dir);
    fsys::create_directories(dir);
    fsys::current_path(dir);
    std::ofstream("IN.WTH", std::ios::binary) << "abcd";
  }
  void TearDown() override {
    // The order matters: open handles and a current directory inside the tree can each keep
    // Windows from deleting it.
    table.abandonAll();
    fsys::current_path(previous);
    std::error_code ec;
    // A read-only file resists deletion, so the attribute is cleared first. Only one test creates
    // this file, and the error code absorbs its absence in the others.
    fsys::permissions(dir / "RO.WTH", fsys::perms::all, ec);
    fsys::remove_all(dir, ec);
  }
  static std::string contents(const fsys::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  int open(std::int16_t unit, std::string_view name, UnitStatus status) {
    return table.open(unit, name, B, status, true);
  }
  int write(std::int16_t unit, std::string_view text) {
    // TransferItem holds a pointer to writable characters because reads fill the same structure,
    // hence the cast.
    const TransferItem items[] = {{const_cast<char*>(text.data()), text.size()}};
    return table.write(unit, items, text.size(), true);
  }

  fsys::path dir, previous;
  testing::ScriptedPrompt prompt;
  UnitTable table{systemFileSystem(), prompt};
};

TEST_F(RealFilesTest, OldAndNewRules) {
  EXPECT_EQ(open(10, "MISSING.WTH", OLD), 6416);
  EXPECT_EQ(open(11, "nodir\\OUT.WTH", NEW), 6416);
  EXPECT_EQ(open(11, "IN.WTH", NEW), 6415);
  std::ofstream("RO.WTH") << "kept";
  // Windows keeps no separate write permissions here: taking away all three sets the file's
  // read-only attribute.
  fsys::permissions("RO.WTH", fsys::perms::owner_write | fsys::perms::group_write | fsys::perms::others_write,
                    fsys::perm_options::remove);
  EXPECT_EQ(open(11, "RO.WTH", NEW), 6414) << "an existing file that may not be written";
  EXPECT_EQ(contents("RO.WTH"), "kept");
  EXPECT_EQ(open(10, "RO.WTH", OLD), 0) << "a read-only file opens for reading";
  // Angle brackets are reserved characters in Windows file names.
  EXPECT_EQ(open(12, "bad<name>.wth", NEW), 6412);
  EXPECT_EQ(contents("IN.WTH"), "abcd");
  ASSERT_EQ(open(13, "OUT.WTH", NEW), 0);
  ASSERT_EQ(write(13, "xyz"), 0);
  ASSERT_EQ(table.close(13, true), 0);
  EXPECT_EQ(contents("OUT.WTH"), "xyz");
}

TEST_F(RealFilesTest, SameFileUnderAnotherSpelling) {
  ASSERT_EQ(open(10, "IN.WTH", OLD), 0);
  fsys::create_directory("sub");
  const std::string full = (dir / "IN.WTH").string();
  std::string slashes = full;
  for (char& c : slashes)
    if (c == '\\') c = '/';
  // All of these reach the existing IN.WTH, so an actual attempt to create it would give 6415. The
  // 6413 shows that the comparison with connected units comes before that.
  for (const std::string& name : {std::string("in.wth"), std::string(".\\IN.WTH"), std::string("sub\\..\\in.WTH"),
                                  std::string("sub/../IN.wth"), full, slashes})
    EXPECT_EQ(open(11, name, NEW), 6413) << name;
}

// Both separators, drive letters (also drive-relative) and UNC paths, as the same-file test sees them.
TEST_F(RealFilesTest, WindowsPathNames) {
  for (const char* name : {"C:\\dir\\IN.WTH", "C:IN.WTH", "C:rel\\IN.WTH", "dir/IN.WTH", "\\\\server\\share\\IN.WTH"})
    EXPECT_EQ(lastComponent(name), "IN.WTH") << name;
  FileSystem& fs = systemFileSystem();
  // The result is in upper case, so two spellings of one file can be compared as plain strings.
  EXPECT_EQ(fs.fullPathName("\\\\server\\share\\a\\..\\in.wth"), "\\\\SERVER\\SHARE\\IN.WTH");
  EXPECT_EQ(fs.fullPathName("C:/Dir/./Sub/../x.wth"), "C:\\DIR\\X.WTH");
  EXPECT_EQ(fs.fullPathName("in.wth"), fs.fullPathName(dir.string() + "\\IN.WTH"));
}

TEST_F(RealFilesTest, NamesInAnyScript) {
  const std::string name = "Z\xC3\xBCrich \xCE\xB1\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.wth";  // Zürich αθήνα.wth
  ASSERT_EQ(open(11, name, NEW), 0);
  ASSERT_EQ(write(11, "ok"), 0);
  ASSERT_EQ(table.close(11, true), 0);
  // Going through char8_t makes the path read the bytes as UTF-8; a plain string would be taken in
  // the system's code page.
  EXPECT_EQ(contents(fsys::path(std::u8string(name.begin(), name.end()))), "ok");
  EXPECT_EQ(open(12, "\xFF\xFE.wth", NEW), 6412) << "bytes that are not UTF-8 name no file";
}

TEST_F(RealFilesTest, DevicesAndDirectories) {
  ASSERT_EQ(open(11, "nul.txt", NEW), 0) << "NUL is the system's own null device";
  ASSERT_EQ(write(11, std::string(40000, 'x')), 0);
  EXPECT_EQ(table.close(11, true), 0);
  EXPECT_FALSE(fsys::exists("nul.txt"));
  fsys::create_directory("DIR.WTH");
  // Unlike on POSIX, where a directory opens and then fails to read, the refusal comes at the
  // opening.
  EXPECT_EQ(open(10, "DIR.WTH", OLD), 6414);
}

// Three files meet three cases: DONE.WTH was created but is closed, IN.WTH is open but existed
// before, and HALF.WTH is both created here and still open. Only the last may go.
TEST_F(RealFilesTest, AnInterruptRemovesOnlyTheOpenFileThisRunCreated) {
  ASSERT_EQ(open(11, "DONE.WTH", NEW), 0);
  ASSERT_EQ(table.close(11, true), 0);
  ASSERT_EQ(open(10, "IN.WTH", OLD), 0);
  ASSERT_EQ(open(12, "HALF.WTH", NEW), 0);
  ASSERT_EQ(write(12, "half"), 0);
  removeCreatedFiles();
  // Comes before the checks, because a file deleted while a handle is open can keep its name until
  // that handle is gone.
  table.abandonAll();
  EXPECT_FALSE(fsys::exists("HALF.WTH"));
  EXPECT_TRUE(fsys::exists("DONE.WTH")) << "closed, it was kept";
  EXPECT_EQ(contents("IN.WTH"), "abcd");
}

// A write by another program changes the state of the input, even one that puts the last write
// time back: the change time still moves.
TEST_F(RealFilesTest, InputStateShowsAChange) {
  ASSERT_EQ(open(10, "IN.WTH", OLD), 0);
  const std::optional<FileState> atOpening = table.fileState(10);
  ASSERT_TRUE(atOpening.has_value());
  EXPECT_EQ(table.fileState(10), atOpening) << "reading nothing changes nothing";
  // The unit still has the file open, so this handle must share reading and writing, or the system
  // would refuse it with a sharing violation.
  const HANDLE other = CreateFileW(L"IN.WTH", GENERIC_READ | GENERIC_WRITE | FILE_WRITE_ATTRIBUTES,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  FILETIME written{};
  ASSERT_TRUE(GetFileTime(other, nullptr, nullptr, &written));
  // The pause puts the write on a later clock tick than the opening, so that the change time can
  // differ.
  Sleep(20);
  DWORD n = 0;
  ASSERT_TRUE(WriteFile(other, "X", 1, &n, nullptr));
  ASSERT_TRUE(FlushFileBuffers(other));
  // With the last write time restored and the size still 4, the change time is what remains to
  // tell the two states apart.
  ASSERT_TRUE(SetFileTime(other, nullptr, nullptr, &written));
  CloseHandle(other);
  EXPECT_NE(table.fileState(10), atOpening);
}

// A real pipe: once its writer has gone, the read that gets ERROR_BROKEN_PIPE is the stream's end
// (no error), and a pipe, which has no start to go back to, refuses a rewind as not positionable
// (which makes kelbar-inspect read it once, as a stream).
TEST(RealPipes, AGoneWriterEndsTheStreamAndARewindIsRefused) {
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  ASSERT_TRUE(CreatePipe(&readEnd, &writeEnd, nullptr, 0));
  // The descriptor takes over the handle, so closing fd at the end also closes readEnd, which gets
  // no CloseHandle of its own.
  const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(readEnd), _O_BINARY);
  // Numbers 0 to 2 belong to the standard streams.
  ASSERT_GE(fd, 3);
  FileSystem& fs = systemFileSystem();
  const SystemResult rewound = fs.rewind(fd);
  EXPECT_EQ(rewound.error, systemError(SystemErrorKind::notPositionable));
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(writeEnd, "abc", 3, &written, nullptr));
  // The three bytes stay in the pipe after its writer closes, so the next read still gets them, 3
  // of the 8 asked for.
  ASSERT_TRUE(CloseHandle(writeEnd));
  std::byte buffer[8];
  const SystemResult first = fs.read(fd, buffer, sizeof buffer);
  EXPECT_EQ(first.error, 0);
  EXPECT_EQ(first.value, 3);
  DWORD n = 0;
  // Asks the system directly, to show that it reports a failure at this point. The read through
  // the file system below has to turn that into 0 bytes without an error.
  EXPECT_FALSE(ReadFile(readEnd, buffer, sizeof buffer, &n, nullptr));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_BROKEN_PIPE)) << "what the system says of a pipe without writer";
  const SystemResult end = fs.read(fd, buffer, sizeof buffer);
  EXPECT_EQ(end.error, 0) << "the end of the stream, not a read error";
  EXPECT_EQ(end.value, 0);
  EXPECT_EQ(fs.close(fd).error, 0);
}

}  // namespace
}  // namespace kelbar
