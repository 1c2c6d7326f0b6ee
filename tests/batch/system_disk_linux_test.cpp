// kelbar-batch's Linux disk on real files: a temporary file is held by its run (a lock on the
// descriptor kept open from its creation until after its rename), the sweep of killed runs' files
// removes only what no one holds, and a job whose step comes after an interrupt's removal makes
// nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <thread>

#include "batch/batch_process.h"
#include "batch/system_disk.h"
#include "batch/temporary_files.h"

namespace kelbar::batch {
namespace {

namespace fsys = std::filesystem;

std::string contents(const fsys::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class PosixDiskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fsys::temp_directory_path() /
          ("kelbar-batch-disk-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fsys::remove_all(dir);
    fsys::create_directories(dir);
  }
  void TearDown() override { fsys::remove_all(dir); }
  // A file made and closed, as a killed run leaves one.
  fsys::path leave(const std::string& name) {
    std::ofstream(dir / name, std::ios::binary) << "half a file";
    return dir / name;
  }

  fsys::path dir;
};

// What holds a file is its run's lock, not its name: a file left as a killed run leaves it goes,
// under this process's own number too; one locked by another descriptor stays, as does this run's
// own, even after a read-back's descriptor on it was closed; after its rename the output stays and
// the name it had is free. No link, pipe or folder of that form is touched.
TEST_F(PosixDiskTest, TheSweepRemovesOnlyWhatNoOneHolds) {
  BatchDisk& disk = systemDiskWithNamedTemporaries();
  const Temporary mine = disk.writeTemporary(dir.string(), {std::byte{1}, std::byte{2}});
  ASSERT_EQ(mine.error, 0);
  {
    std::ifstream readBack(mine.path, std::ios::binary);  // a descriptor of its own, opened and closed
    ASSERT_TRUE(readBack.good());
  }
  const fsys::path reused = leave(temporaryName(hostMark(), static_cast<unsigned long>(::getpid()), 999999));
  const fsys::path dead = leave(temporaryName(hostMark(), 99999999, 0));
  const fsys::path locked = leave(temporaryName("00000000", 99999999, 1));
  const int lock = ::open(locked.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(lock >= 0 && ::flock(lock, LOCK_EX) == 0);
  const fsys::path target = leave("target.wth");
  fsys::create_symlink(target, dir / temporaryName(hostMark(), 99999999, 2));
  ASSERT_EQ(::mkfifo((dir / temporaryName(hostMark(), 99999999, 3)).c_str(), 0644), 0);

  for (const fsys::path& path : {reused, dead}) EXPECT_TRUE(disk.removeAbandonedTemporary(path.string())) << path;
  for (const fsys::path& path : {fsys::path(mine.path), locked, dir / temporaryName(hostMark(), 99999999, 2),
                                 dir / temporaryName(hostMark(), 99999999, 3)})
    EXPECT_FALSE(disk.removeAbandonedTemporary(path.string())) << path;
  EXPECT_FALSE(fsys::exists(reused) || fsys::exists(dead));
  EXPECT_TRUE(fsys::exists(mine.path) && fsys::exists(locked) && fsys::exists(target));
  EXPECT_EQ(removeLeftTemporaries(disk, dir.string()).removed, 0u);

  const fsys::path output = dir / "out.wth";
  ASSERT_EQ(disk.renameWithoutReplacing(mine.path, output.string()), 0);
  EXPECT_FALSE(disk.removeAbandonedTemporary(mine.path)) << "no file has the name now";
  EXPECT_EQ(contents(output), std::string("\x01\x02", 2));
  ::close(lock);
  EXPECT_EQ(removeLeftTemporaries(disk, dir.string()).removed, 1u) << "let go, it is a killed run's";
  EXPECT_FALSE(fsys::exists(locked));
}

// The rename never replaces: a name taken is an existing-name error, both files stay as they were,
// and the temporary file is still held until the run removes it.
// An input made a moment ago is read under a read lease, which the system refuses while any
// descriptor holds the file open for writing: it is then not read at all. The file's owner may
// take one; on a file system that grants none, the input is read all the same, and judged by its
// bytes alone.
TEST_F(PosixDiskTest, ARecentInputHeldOpenForWritingIsNotRead) {
  const fsys::path input = leave("a.wth");
  const int writer = ::open(input.c_str(), O_WRONLY | O_CLOEXEC);
  ASSERT_GE(writer, 0);
  const int probe = ::open(input.c_str(), O_RDONLY | O_CLOEXEC);
  const bool leases = ::fcntl(probe, F_SETLEASE, F_RDLCK) != 0 && errno == EAGAIN;
  ::close(probe);
  BatchDisk& disk = systemDisk();
  const FileBytes held = disk.readInput(input.string(), 1 << 20);
  EXPECT_TRUE(held.recent);
  // Not an input: the output name and the read-back are read whatever holds them.
  EXPECT_FALSE(disk.readWholeFile(input.string(), 1 << 20).beingWritten);
  ::close(writer);
  const FileBytes free = disk.readInput(input.string(), 1 << 20);
  EXPECT_TRUE(free.recent);
  EXPECT_FALSE(free.beingWritten);
  EXPECT_EQ(free.bytes.size(), std::string("half a file").size());
  EXPECT_NE(free.modifiedAt, 0);
  if (!leases) GTEST_SKIP() << "this file system grants no read lease";
  EXPECT_TRUE(held.beingWritten);
  EXPECT_TRUE(held.bytes.empty());
}

TEST_F(PosixDiskTest, TheRenameReplacesNothing) {
  BatchDisk& disk = systemDiskWithNamedTemporaries();
  const fsys::path output = leave("out.wth");
  const Temporary t = disk.writeTemporary(dir.string(), {std::byte{7}});
  ASSERT_EQ(t.error, 0);
  EXPECT_TRUE(existsError(disk.renameWithoutReplacing(t.path, output.string())));
  EXPECT_EQ(contents(output), "half a file");
  EXPECT_FALSE(disk.removeAbandonedTemporary(t.path));
  EXPECT_TRUE(disk.removeTemporary(t.path));
  EXPECT_FALSE(fsys::exists(t.path));
}

std::vector<std::string> namesIn(const fsys::path& folder) {
  std::vector<std::string> names;
  for (const auto& e : fsys::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Where the file system makes files of no name, a temporary file has none in its folder: it is read
// back through the run's descriptor, named only by the rename, which never replaces a name, and
// its removal leaves nothing; on a RAM disk (tmpfs) as on the test's own folder.
TEST_F(PosixDiskTest, AnUnnamedTemporaryHasANameOnlyOnceRenamed) {
  BatchDisk& disk = systemDisk();
  for (const fsys::path& folder : {dir, fsys::path("/dev/shm") / dir.filename()}) {
    if (!fsys::is_directory(folder.parent_path())) continue;
    fsys::create_directories(folder);
    std::ofstream(folder / "there.wth", std::ios::binary) << "half a file";
    const std::vector<std::byte> bytes{std::byte{1}, std::byte{0}, std::byte{2}};
    const Temporary t = disk.writeTemporary(folder.string(), bytes);
    ASSERT_EQ(t.error, 0) << folder;
    if (!t.path.starts_with("/proc/self/fd/")) {
      fsys::remove_all(folder);
      GTEST_SKIP() << folder << ": this file system makes no file without a name";
    }
    EXPECT_EQ(namesIn(folder), std::vector<std::string>{"there.wth"}) << folder;
    const FileBytes back = disk.readTemporary(t.path, 1 << 20);
    EXPECT_EQ(back.error, 0);
    EXPECT_EQ(back.bytes, bytes) << folder;
    // Compared as it is read back: the same bytes, and none of those that differ by a byte or a length.
    EXPECT_TRUE(disk.readBack(t.path, bytes, 1 << 20).same);
    using B = std::vector<std::byte>;
    for (const B& other : {B{std::byte{1}, std::byte{0}, std::byte{3}}, B{std::byte{1}, std::byte{0}},
                           B{std::byte{1}, std::byte{0}, std::byte{2}, std::byte{0}}, B{}})
      EXPECT_FALSE(disk.readBack(t.path, other, 1 << 20).same) << other.size();
    EXPECT_TRUE(disk.readBack(t.path, bytes, 2).grew);
    EXPECT_TRUE(existsError(disk.renameWithoutReplacing(t.path, (folder / "there.wth").string())));
    EXPECT_EQ(contents(folder / "there.wth"), "half a file");
    ASSERT_EQ(disk.renameWithoutReplacing(t.path, (folder / "out.wth").string()), 0) << folder;
    EXPECT_EQ(contents(folder / "out.wth"), std::string("\x01\x00\x02", 3));
    // A file larger than one block of the read-back, and one byte of its second block changed.
    std::vector<std::byte> large(500 * 1024);
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = static_cast<std::byte>(i * 7 % 251);
    const Temporary big = disk.writeTemporary(folder.string(), large);
    ASSERT_EQ(big.error, 0);
    EXPECT_TRUE(disk.readBack(big.path, large, 1 << 20).same);
    std::vector<std::byte> changed = large;
    changed[300 * 1024] ^= std::byte{1};
    EXPECT_FALSE(disk.readBack(big.path, changed, 1 << 20).same);
    EXPECT_TRUE(disk.removeTemporary(big.path));
    const Temporary dropped = disk.writeTemporary(folder.string(), bytes);
    ASSERT_EQ(dropped.error, 0);
    EXPECT_TRUE(disk.removeTemporary(dropped.path));
    EXPECT_EQ(namesIn(folder), (std::vector<std::string>{"out.wth", "there.wth"})) << folder;
    fsys::remove_all(folder);
  }
}

// In a child process: an interrupt's removal (as the interrupt thread makes it), then a job's
// attempt at a temporary file, by a job that had made one before (its record then taken by the
// removal) or by one whose first step comes only now. Ends with 0 when nothing was made: the
// attempt never returned, its thread asleep until the process ends.
[[noreturn]] void attemptAfterTheRemoval(const fsys::path& folder, bool madeOneBefore) {
  BatchDisk& disk = systemDiskWithNamedTemporaries();
  std::atomic<long> thread{0};
  std::atomic<bool> ready{false}, removed{false}, returned{false};
  std::thread job([&] {
    thread = ::syscall(SYS_gettid);
    if (madeOneBefore && disk.writeTemporary(folder.string(), {std::byte{1}}).error != 0) ::_exit(3);
    ready = true;
    while (!removed) std::this_thread::yield();
    disk.writeTemporary(folder.string(), {std::byte{2}});
    returned = true;
  });
  job.detach();
  while (!ready) std::this_thread::yield();
  if (madeOneBefore && fsys::is_empty(folder)) ::_exit(4);
  removeTemporariesForGood([](const std::string& path, HeldFile) { ::unlink(path.c_str()); });
  removed = true;
  // Until the attempt has returned or its thread sleeps (the bound only ends a test that hangs).
  const std::string sleeping = std::to_string(SYS_clock_nanosleep) + " ";
  const std::string syscall = "/proc/self/task/" + std::to_string(thread) + "/syscall";
  for (int i = 0; i < 60000 && !returned && !contents(syscall).starts_with(sleeping); ++i) ::usleep(1000);
  const int status = returned || contents(syscall).starts_with(sleeping) ? fsys::is_empty(folder) ? 0 : 1 : 2;
  fsys::remove_all(folder);  // this process's own folder: it ends here, without the test's tear-down
  ::_exit(status);
}

TEST_F(PosixDiskTest, NoJobMakesATemporaryOnceAnInterruptRemovedThem) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  for (const bool madeOneBefore : {true, false})
    EXPECT_EXIT(attemptAfterTheRemoval(dir, madeOneBefore), ::testing::ExitedWithCode(0), "") << madeOneBefore;
}

}  // namespace
}  // namespace kelbar::batch
