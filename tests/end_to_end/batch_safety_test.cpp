// kelbar-batch where data could be lost or a run could say the wrong thing: what is no file under a
// weather file's name, the same file named twice, outputs or the report aimed at the inputs, two runs
// into one folder, a killed run's leftovers, long names, named pipes, an input rewritten while it is
// read, and output folders that cannot take the files.
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "end_to_end/batch_fixture.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

std::string numbered(const char* lead, int k) { return std::string(lead).append(std::to_string(k)).append(".wth"); }

TEST_F(LinuxBatch, WhatIsNoFileUnderAWeatherFilesNameIsSaid) {
  putIn("in/good.wth", frameFile(1, bodies));
  ASSERT_EQ(::mkfifo(at("in/fifo.wth").c_str(), 0644), 0);
  fsys::create_symlink("nowhere.wth", at("in/dangling.wth"));
  fsys::create_symlink("loop2.wth", at("in/loop1.wth"));
  fsys::create_symlink("loop1.wth", at("in/loop2.wth"));
  fsys::create_directory(at("elsewhere"));
  fsys::create_directory_symlink(at("elsewhere"), at("in/folder.wth"));
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = at("in/socket.wth");
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, socketPath.c_str());
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const RunResult r = batch({"--to", "3", "--into", "out", "in"});
  ::close(sock);
  EXPECT_EQ(r.err,
            "in/dangling.wth: skipped: a link to nothing, not a weather file\n"
            "in/fifo.wth: skipped: a named pipe, not a weather file\n"
            "in/folder.wth: skipped: a link to a folder, not a weather file\n"
            "in/loop1.wth: skipped: a link in a loop of links, not a weather file\n"
            "in/loop2.wth: skipped: a link in a loop of links, not a weather file\n"
            "in/socket.wth: skipped: a socket, not a weather file\n");
  EXPECT_EQ(r.out, "1 file: 1 converted, 0 copied (already in layout 3), 0 not converted\n");
  EXPECT_EQ(r.status, 1) << "not every weather file was converted";
}

TEST_F(LinuxBatch, TheSameFileByTwoNamesIsOneInput) {
  putIn("g.wth", frameFile(2, bodies));
  putIn("h.wth", frameFile(4, bodies));
  RunOptions list;
  list.input = "g.wth\n./g.wth\nh.wth";  // the last name without a line end
  const RunResult r = batch({"--to", "3", "--into", "out", "g.wth", "./g.wth", "--files-from", "-"}, list);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2 files: 2 converted, 0 copied (already in layout 3), 0 not converted\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(get("out/g.wth") == kelbarOutput(frameFile(2, bodies), 2, 3));
  EXPECT_TRUE(get("out/h.wth") == kelbarOutput(frameFile(4, bodies), 4, 3));
}

// Two hard links with different names are one file but two output names: each output is made.
TEST_F(LinuxBatch, TwoHardLinksWithDifferentNamesAreConvertedToEach) {
  putIn("g.wth", frameFile(2, bodies));
  fsys::create_hard_link(at("g.wth"), at("k.wth"));
  const RunResult r = batch({"--to", "3", "--into", "out", "g.wth", "k.wth"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2 files: 2 converted, 0 copied (already in layout 3), 0 not converted\n");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(get("out/g.wth") == kelbarOutput(frameFile(2, bodies), 2, 3));
  EXPECT_TRUE(get("out/k.wth") == kelbarOutput(frameFile(2, bodies), 2, 3));
}

TEST_F(LinuxBatch, OutputsAndTheReportNeverLandOnTheInputs) {
  putIn("in/a.wth", frameFile(3, bodies));
  putIn("in/b.wth", frameFile(1, bodies));
  const std::map<std::string, std::string> before = tree("in");
  RunResult r = batch({"--to", "3", "--into", "in", "in"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kelbar-batch: --into in is the folder in itself: give the outputs a folder of their own\n");
  r = batch({"--to", "3", "--into", "in/", "./in"});
  EXPECT_EQ(r.status, 2) << "the same folder by another name";
  r = batch({"--to", "3", "--into", "out", "--report", "in/b.wth", "in"});
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.err, "kelbar-batch: --report in/b.wth is in/b.wth, a file to convert\n");
  EXPECT_FALSE(fileExists(at("out/b.wth"))) << "nothing converted";
  // A file whose output would be itself.
  r = batch({"--to", "3", "--into", "in", "in/a.wth"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "in/a.wth: not converted: in/a.wth is the input itself\n");
  EXPECT_TRUE(tree("in") == before) << "every input as it was";
  // A report that cannot be made stops the run before any file.
  r = batch({"--to", "3", "--into", "out2", "--report", "no/such/report.csv", "in"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kelbar-batch: no/such/report.csv: the report could not be made: No such file or directory\n");
  EXPECT_TRUE(tree("out2").empty());
  // So does one that takes not even its header.
  r = batch({"--to", "3", "--into", "out3", "--report", "/dev/full", "in"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kelbar-batch: /dev/full: the report could not be written: No space left on device\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(tree("out3").empty());
}

// Two runs at once into one folder: every output whole and each run done, without a word.
TEST_F(LinuxBatch, TwoRunsIntoOneFolder) {
  for (int k = 0; k < 120; ++k) putIn(numbered("in/f", k), frameFile(1 + k % 3, makeBodies(24, k)));
  const int errA = ::open(at("errA").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int errB = ::open(at("errB").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t a = startBatch(dir.path(), {"--to", "3", "--into", "out", "--quiet", "in"}, {}, errA);
  const pid_t b = startBatch(dir.path(), {"--to", "3", "--into", "out", "--quiet", "in"}, {}, errB);
  ::close(errA);
  ::close(errB);
  int statusA = 0, statusB = 0;
  ::waitpid(a, &statusA, 0);
  ::waitpid(b, &statusB, 0);
  EXPECT_TRUE(WIFEXITED(statusA) && WEXITSTATUS(statusA) == 0) << get("errA");
  EXPECT_TRUE(WIFEXITED(statusB) && WEXITSTATUS(statusB) == 0) << get("errB");
  EXPECT_EQ(get("errA") + get("errB"), "");
  const auto out = tree("out");
  ASSERT_EQ(out.size(), 120u) << "no temporary file is left";
  for (int k = 0; k < 120; k += 7)
    EXPECT_TRUE(out.at(numbered("f", k)) == kelbarOutput(frameFile(1 + k % 3, makeBodies(24, k)), 1 + k % 3, 3));
}

// A run killed outright leaves its temporary files; the next run into the folder removes them (and
// another machine's too, which no run holds either: files that merely look alike stay) and says how
// many.
TEST_F(LinuxBatch, AKilledRunsTemporaryFilesAreRemovedByTheNext) {
  putIn("in/a.wth", frameFile(1, bodies));
  putIn("in/sub/b.wth", frameFile(2, bodies));
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);  // a process number that no process has now
  const std::string dead = std::to_string(gone);
  putIn("out/" + temporaryName(dead, 4), "half a file");
  putIn("out/sub/" + temporaryName(dead, 9), "half a file");
  putIn("out/.kelbar-00000000-" + dead + "-1.tmp", "another machine's");
  putIn("out/.kelbar-notes.tmp", "not a run's");
  const RunResult r = batch({"--to", "3", "--into", "out", "in"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2 files: 2 converted, 0 copied (already in layout 3), 0 not converted; 3 temporary files of "
                   "killed runs removed\n");
  const auto out = tree("out");
  EXPECT_EQ(out.size(), 3u);
  EXPECT_TRUE(out.count(".kelbar-notes.tmp"));
}

// Any name the system takes converts: the temporary name is short whatever the output's is.
TEST_F(LinuxBatch, ALongestNameConverts) {
  const std::string name = std::string(251, 'n') + ".wth";
  putIn("in/" + name, frameFile(4, bodies));
  const RunResult r = batch({"--to", "1", "--into", "out", "in/"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(get("out/" + name) == kelbarOutput(frameFile(4, bodies), 4, 1));
}

// A file below a path longer than the system takes whole (4096 bytes) converts, as cp -r copies it.
TEST_F(LinuxBatch, FilesBelowAPathLongerThanTheSystemTakesWhole) {
  putIn("in/top.wth", frameFile(2, bodies));
  // 24 folders of 200 bytes each, made one inside the other.
  std::vector<std::string> folders;
  for (int k = 0; k < 24; ++k) folders.push_back(std::string(199, static_cast<char>('a' + k)) + "d");
  int fd = ::open(at("in").c_str(), O_PATH | O_DIRECTORY);
  for (const std::string& f : folders) {
    ASSERT_EQ(::mkdirat(fd, f.c_str(), 0755), 0);
    const int inner = ::openat(fd, f.c_str(), O_PATH | O_DIRECTORY);
    ::close(fd);
    fd = inner;
  }
  const std::string input = frameFile(1, bodies);
  const int file = ::openat(fd, "deep.wth", O_WRONLY | O_CREAT, 0644);
  ASSERT_EQ(::write(file, input.data(), input.size()), static_cast<ssize_t>(input.size()));
  ::close(file);
  ::close(fd);
  const RunResult r = batch({"--to", "3", "--into", "out", "in"});
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, "2 files: 2 converted, 0 copied (already in layout 3), 0 not converted\n");
  fd = ::open(at("out").c_str(), O_PATH | O_DIRECTORY);
  for (const std::string& f : folders) {
    const int inner = ::openat(fd, f.c_str(), O_PATH | O_DIRECTORY);
    ::close(fd);
    ASSERT_GE(inner, 0) << "the output's folders are made";
    fd = inner;
  }
  const int output = ::openat(fd, "deep.wth", O_RDONLY);
  ::close(fd);
  ASSERT_GE(output, 0);
  std::string bytes(200000, '\0');
  bytes.resize(static_cast<std::size_t>(::read(output, bytes.data(), bytes.size())));
  ::close(output);
  EXPECT_TRUE(bytes == frameFile(3, bodies));
  std::error_code ignored;
  fsys::remove_all(at("in"), ignored);
  fsys::remove_all(at("out"), ignored);
}

// A named pipe given as a PATH whose writer holds it and writes nothing is left after a second; a
// list through a pipe is waited for as long as its writer takes.
TEST_F(LinuxBatch, NamedPipes) {
  putIn("in/a.wth", frameFile(1, bodies));
  ASSERT_EQ(::mkfifo(at("silent.wth").c_str(), 0644), 0);
  const int writer = feedFifo(at("silent.wth"), frameFile(1, bodies), 30);
  RunResult r = batch({"--to", "3", "--into", "out", "silent.wth", "in/a.wth"});
  stopWriter(writer);
  EXPECT_EQ(r.err, "silent.wth: a named pipe through which nothing came for a second\n");
  EXPECT_EQ(r.status, 1);
  ASSERT_EQ(::mkfifo(at("list").c_str(), 0644), 0);
  const int lister = feedFifo(at("list"), "in/a.wth\n", 2);
  r = batch({"--to", "2", "--into", "out2", "--files-from", "list"});
  stopWriter(lister);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(get("out2/a.wth") == frameFile(2, bodies));
  // A list that cannot be read is said, never taken as empty.
  r = batch({"--to", "2", "--into", "out2", "--files-from", "in"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kelbar-batch: in: Is a directory\n");
  // A named pipe at an output name is in the way as what it is, whatever comes through it.
  fsys::remove(at("out/a.wth"));  // converted above
  ASSERT_EQ(::mkfifo(at("out/a.wth").c_str(), 0644), 0);
  for (const bool dryRun : {false, true}) {
    r = batch(dryRun ? std::vector<std::string>{"--to", "3", "--into", "out", "--dry-run", "in/a.wth"}
                     : std::vector<std::string>{"--to", "3", "--into", "out", "in/a.wth"});
    EXPECT_EQ(r.status, 1) << dryRun;
    EXPECT_EQ(r.err, "in/a.wth: not converted: out/a.wth is in the way: it is a named pipe\n") << dryRun;
  }
}

// A named pipe whose writer opens it while kelbar-batch waits for one is read whole and converted.
TEST_F(LinuxBatch, NamedPipeWhoseWriterComesDuringTheWait) {
  ASSERT_EQ(::mkfifo(at("late.wth").c_str(), 0644), 0);
  const LateWriterRun run = runWithLateWriter(KELBAR_BATCH_BINARY, {"--to", "3", "--into", "out", "late.wth"},
                                              dir.path(), at("late.wth"), frameFile(1, bodies));
  ASSERT_TRUE(run.heldInWait) << "never seen waiting for a writer: " << run.result.err;
  ASSERT_FALSE(run.result.timedOut);
  EXPECT_EQ(run.result.err, "");
  EXPECT_EQ(run.result.out, "1 file: 1 converted, 0 copied (already in layout 3), 0 not converted\n");
  EXPECT_EQ(run.result.status, 0);
  EXPECT_TRUE(get("out/late.wth") == frameFile(3, bodies));
}

// kelbar-batch converting in/a.wth alone, which strace holds just after its reading of the input
// (at the look at the input's state that follows), its standard error into errorPath.
pid_t startHeldAfterItsReading(const std::string& folder, const std::string& input, const std::string& errorPath) {
  const int err = ::open(errorPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t pid = startBatch(folder, {"--to", "3", "--into", "out", "--jobs", "1", "in/a.wth"},
                               {stracePath(), "-D", "-f", "-qq", "-o", "/dev/null", "-P", input, "-e",
                                "trace=newfstatat,fstat", "-e", "inject=newfstatat,fstat:signal=SIGSTOP:when=2"},
                               err);
  ::close(err);
  return pid;
}

// An input rewritten in place by another program while it is read is read again: strace holds the
// run just after its reading of the input (at the look at its state that follows) while the test
// writes another station over half of it. The output is the file as it was left, never as it was.
TEST_F(LinuxBatch, AnInputRewrittenWhileItIsReadIsReadAgain) {
  if (stracePath().empty()) GTEST_SKIP() << "needs strace";
  const std::string first = frameFile(1, bodies);
  putIn("in/a.wth", first);
  const pid_t pid = startHeldAfterItsReading(dir.path(), at("in/a.wth"), at("err"));
  ASSERT_TRUE(waitStopped(pid, 10)) << "the run did not stop after its reading of the input";
  const std::string other = frameFile(1, makeBodies(24, 99));
  {
    ::usleep(20000);  // a modification time of its own even on a coarse clock
    const int fd = ::open(at("in/a.wth").c_str(), O_WRONLY);
    ASSERT_EQ(::pwrite(fd, other.data(), other.size() / 2, 0), static_cast<ssize_t>(other.size() / 2));
    ::close(fd);
  }
  const int status = continueUntilEnd(pid, 20);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  std::string said = get("err");
  for (std::size_t at; (at = said.find(stracePath() + ": ")) != std::string::npos;)
    said.erase(at, said.find('\n', at) + 1 - at);
  EXPECT_EQ(said, "");
  const std::string left = other.substr(0, other.size() / 2) + first.substr(other.size() / 2);
  ASSERT_TRUE(get("in/a.wth") == left);
  EXPECT_TRUE(get("out/a.wth") == kelbarOutput(left, 1, 3)) << "the file as the other program left it";
}

// A file of old times replaced under its name by another (a program that writes a new file and
// renames it over the old) just after the run read the old one: the name is looked at again after
// the reading, and the file it names now is the one converted.
TEST_F(LinuxBatch, AnInputReplacedUnderItsNameAfterItsReadingIsReadAgain) {
  if (stracePath().empty()) GTEST_SKIP() << "needs strace";
  putIn("in/a.wth", frameFile(1, bodies));
  const std::string other = frameFile(1, makeBodies(24, 98));
  putIn("in/new.tmp", other);
  letFilesAge();  // read once, as a file copied minutes ago
  const pid_t pid = startHeldAfterItsReading(dir.path(), at("in/a.wth"), at("err"));
  ASSERT_TRUE(waitStopped(pid, 10)) << "the run did not stop after its reading of the input";
  ASSERT_EQ(::rename(at("in/new.tmp").c_str(), at("in/a.wth").c_str()), 0);
  const int status = continueUntilEnd(pid, 20);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_TRUE(get("out/a.wth") == kelbarOutput(other, 1, 3)) << "the file the name holds now";
}

// An output folder that cannot take the files is said once, with the system's reason.
TEST_F(LinuxBatch, OutputFoldersThatCannotTakeTheFiles) {
  putIn("in/a.wth", frameFile(1, bodies));
  putIn("taken", "a file");
  RunResult r = batch({"--to", "3", "--into", "taken", "in"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kelbar-batch: taken: it is a file, not a folder\n");
  fsys::create_symlink("nowhere", at("dangling"));
  for (const bool dryRun : {false, true}) {
    r = batch(dryRun ? std::vector<std::string>{"--to", "3", "--into", "dangling", "--dry-run", "in"}
                     : std::vector<std::string>{"--to", "3", "--into", "dangling", "in"});
    EXPECT_EQ(r.status, 1) << dryRun;
    EXPECT_EQ(r.err, "kelbar-batch: dangling: it is a link to nothing\n") << dryRun;
  }
  EXPECT_FALSE(fsys::exists(at("nowhere"))) << "the link is left as it is";
  putIn("in/sub/b.wth", frameFile(1, bodies));
  putIn("out/sub", "a file where a folder goes");
  r = batch({"--to", "3", "--into", "out", "in"});
  EXPECT_EQ(r.err, "in/sub/b.wth: not converted: its folder out/sub is a file, not a folder\n");
  if (!canSwitchUser()) GTEST_SKIP() << "mounting a read-only tmpfs needs root";
  fsys::create_directory(at("locked"));
  if (::mount("tmpfs", at("locked").c_str(), "tmpfs", MS_RDONLY, "size=100k") != 0)
    GTEST_SKIP() << "this machine refuses to mount a tmpfs: " << std::strerror(errno);
  r = batch({"--to", "3", "--into", "locked", "in"});
  ::umount2(at("locked").c_str(), MNT_DETACH);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "kelbar-batch: locked: the output folder takes no files: Read-only file system\n");
  EXPECT_EQ(r.out, "");
}

}  // namespace
}  // namespace kelbar::testing
