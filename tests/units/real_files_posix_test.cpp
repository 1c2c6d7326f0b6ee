// The opening rules on real files in a temporary directory.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "units/fake_file_system.h"
#include "units/unit_table.h"

namespace kelbar {
namespace {

namespace fsys = std::filesystem;
// Runs the unit table against the real system, to check what an in-memory file system cannot show:
// permissions, links, directories and file times. Each test works in a fresh temporary directory
// that is also the current one, so short relative names reach its files. SetUp puts a four-byte
// IN.WTH there, and most checks compare the error number of an opening and then look at the disk.
constexpr auto B = UnitForm::BINARY;
constexpr auto OLD = UnitStatus::OLD;
constexpr auto NEW = UnitStatus::NEW;

class RealFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the generated name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/kelbar-units-XXXXXX";
    dir = ::mkdtemp(pattern);
    previous = fsys::current_path();
    fsys::current_path(dir);
    std::ofstream("IN.WTH") << "abcd";
  }
  void TearDown() override {
    // The process leaves the directory before it is deleted, so the next test starts from a
    // current directory that exists.
    fsys::current_path(previous);
    fsys::remove_all(dir);
  }
  static std::string contents(const fsys::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  int open(std::int16_t unit, std::string_view name, UnitStatus status) {
    return table.open(unit, name, B, status, true);
  }

  fsys::path dir, previous;
  FileSystem& fs = systemFileSystem();
  testing::ScriptedPrompt prompt;
  UnitTable table{fs, prompt};
};

TEST_F(RealFilesTest, OldAndNewRules) {
  EXPECT_EQ(open(10, "MISSING.WTH", OLD), 6416);
  EXPECT_EQ(open(11, "nodir/OUT.WTH", NEW), 6416);
  EXPECT_EQ(open(11, "IN.WTH", NEW), 6415);
  EXPECT_EQ(contents("IN.WTH"), "abcd") << "an existing file is left as it was";
  // A fixed mask makes the mode predictable whatever the caller's setting: 0666 less 022 is 0644.
  const mode_t mask = ::umask(022);
  ASSERT_EQ(open(11, "OUT.WTH", NEW), 0);
  ::umask(mask);
  struct stat st {};
  ASSERT_EQ(::stat("OUT.WTH", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  EXPECT_TRUE(S_ISREG(st.st_mode));
}

TEST_F(RealFilesTest, LinksAreNeverWrittenThrough) {
  fsys::create_symlink("IN.WTH", "LINK.WTH");
  fsys::create_symlink("nowhere.wth", "DANGLING.WTH");
  EXPECT_EQ(open(11, "LINK.WTH", NEW), 6415);
  // Following this link would create its missing target, so the link's own name has to count as
  // existing.
  EXPECT_EQ(open(11, "DANGLING.WTH", NEW), 6415);
  EXPECT_FALSE(fsys::exists("nowhere.wth"));
  EXPECT_EQ(contents("IN.WTH"), "abcd");
}

TEST_F(RealFilesTest, SameFileUnderAnotherSpelling) {
  ASSERT_EQ(open(10, "IN.WTH", OLD), 0);
  fsys::create_directory("sub");
  // Several of these names exist on disk and would give 6415 if opened. Getting 6413 shows that
  // the check against connected units comes first.
  for (const std::string& name : std::vector<std::string>{"in.wth", "./IN.WTH", "sub/../IN.WTH", (dir / "IN.WTH").string()})
    EXPECT_EQ(open(11, name, NEW), 6413) << name;
  EXPECT_FALSE(fsys::exists("in.wth")) << "refused before anything is created";
}

// Permission checks do not apply to root, so the open runs in a child process as the user nobody
// when the tests run as root. The child's exit status says what it met.
enum ReadOnlyOpen { readOnlyAndRead = 0, notOpened, notReadOnly, notRead, noUserSwitch };

// The child leaves through _exit on every path, so it never returns into the test framework or
// runs the fixture's TearDown, which would delete the parent's directory.
int openReadOnlyInputInAChild() {
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::alarm(10);  // a child that hangs is ended by the signal
    // The user is switched last, since after giving up root the process could no longer change its
    // groups.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(noUserSwitch);
    testing::ScriptedPrompt prompt;
    UnitTable table{systemFileSystem(), prompt};
    if (table.open(10, "IN.WTH", B, OLD, true) != 0) ::_exit(notOpened);
    if (table.find(10)->access != Access::readOnly) ::_exit(notReadOnly);
    char data[4];
    const TransferItem items[] = {{data, 4}};
    if (table.read(10, items, true) != 0 || std::string(data, 4) != "abcd") ::_exit(notRead);
    ::_exit(readOnlyAndRead);
  }
  int status = 0;
  // A signal can interrupt the wait, which is then simply repeated.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by a signal maps above 128, clear of the enum's values; the alarm, signal 14, gives 142.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST_F(RealFilesTest, ReadOnlyInputOpensForReadingOnly) {
  // mkdtemp leaves the directory to its owner alone, so the other user needs the execute
  // permission to reach IN.WTH by name.
  fsys::permissions(dir, fsys::perms::owner_all | fsys::perms::group_exec | fsys::perms::others_exec);
  fsys::permissions("IN.WTH", fsys::perms::owner_read | fsys::perms::group_read | fsys::perms::others_read);
  EXPECT_EQ(openReadOnlyInputInAChild(), readOnlyAndRead)
      << "1 not opened, 2 opened for writing too, 3 not read, 4 no switch to nobody";
  EXPECT_EQ(contents("IN.WTH"), "abcd");
}

TEST_F(RealFilesTest, DirectoryInputOpensAndFailsToRead) {
  fsys::create_directory("DIR.WTH");
  // POSIX lets a directory be opened for reading, so the error appears only at the first read.
  ASSERT_EQ(open(11, "DIR.WTH", OLD), 0);
  char data[4];
  const TransferItem items[] = {{data, 4}};
  EXPECT_EQ(table.read(11, items, true), 6500);
}

// Another program's write changes the input's state, also one that puts the modification time
// back: the change time still moves. Nothing but a change does.
TEST_F(RealFilesTest, InputStateShowsAChange) {
  ASSERT_EQ(open(10, "IN.WTH", OLD), 0);
  const std::optional<FileState> atOpening = table.fileState(10);
  ASSERT_TRUE(atOpening.has_value());
  EXPECT_EQ(table.fileState(10), atOpening) << "reading nothing changes nothing";
  struct stat before {};
  ASSERT_EQ(::stat("IN.WTH", &before), 0);
  const int other = ::open("IN.WTH", O_WRONLY);
  ASSERT_GE(other, 0);
  ::usleep(20000);
  // Overwrites one byte in place, so the size stays at 4 and cannot give the change away.
  ASSERT_EQ(::pwrite(other, "X", 1, 0), 1);
  const timespec times[] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(::futimens(other, times), 0);
  ::close(other);
  EXPECT_NE(table.fileState(10), atOpening);
}

}  // namespace
}  // namespace kelbar
