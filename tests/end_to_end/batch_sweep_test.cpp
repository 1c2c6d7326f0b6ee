// kelbar-batch's sweep of killed runs' temporary files beside a run that goes on in the same folder:
// a file is removed only when no run holds it, whatever the program is called and whichever moment
// of the other run's the sweep meets. strace holds a run at an exact point (it stops the run there
// with an injected SIGSTOP) until the test has done its part and continues it.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>

#include "end_to_end/batch_fixture.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

class LinuxSweep : public LinuxBatch {
 protected:
  void SetUp() override {
    if (stracePath().empty()) GTEST_SKIP() << "needs strace";
    putIn("in/a.wth", frameFile(1, bodies));
    putIn("other/b.wth", frameFile(2, bodies));
  }
  void TearDown() override {
    for (const pid_t pid : started_)  // a run left stopped by a failed assertion
      if (::kill(pid, SIGKILL) == 0) ::waitpid(pid, nullptr, 0);
  }

  // strace in front of a run, stopping it just after the `when`th call of `call` on the file of
  // that name in the test's folder (by the name the run gives it, or by a descriptor of it).
  std::vector<std::string> stopAfter(const std::string& call, int when, const std::string& name) {
    return {stracePath(), "-D", "-f", "-qq", "-o", "/dev/null", "-P", name, "-P", at(name), "-e", "trace=" + call,
            "-e", "inject=" + call + ":signal=SIGSTOP:when=" + std::to_string(when)};
  }
  // A run converting in/ into out/, one job; its first output's temporary file is its second (the
  // first tests the output folder). Standard error goes to the file `err`.
  pid_t startConverting(const std::vector<std::string>& tracer, const std::string& err,
                        const std::string& program = KELBAR_BATCH_BINARY) {
    const int fd = ::open(at(err).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const pid_t pid = startBatch(dir.path(), {"--to", "3", "--into", "out", "--jobs", "1", "--quiet", "in"}, tracer, fd,
                                 0, program);
    ::close(fd);
    started_.push_back(pid);
    return pid;
  }
  static std::string firstTemporary(const std::string& pid) { return "out/" + temporaryName(pid, 1); }
  // Between the output's read-back and its rename: just after the second close of a descriptor of
  // the temporary file (the first is a copy's, after the write; the second the read-back's).
  std::vector<std::string> beforeTheRename() { return stopAfter("close", 2, firstTemporary("{pid}")); }
  // What the run said, strace's own words left out (a thread of the stopped process that slipped
  // its hold).
  std::string said(const std::string& err) {
    std::string text = get(err);
    for (std::size_t at; (at = text.find(stracePath() + ": ")) != std::string::npos;)
      text.erase(at, text.find('\n', at) + 1 - at);
    return text;
  }
  std::vector<std::string> namesIn(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fsys::directory_iterator(at(folder))) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  std::vector<pid_t> started_;
  NamedTemporaries named_;
};

// A run started under another name (a link to kelbar-batch named kb), held between its output's
// read-back and its rename, while a second run converts into the same folder: the second run's
// sweep leaves the first run's temporary file, and the first run names its output whole.
TEST_F(LinuxSweep, ARunUnderAnotherNameKeepsItsFileWhileAnotherSweeps) {
  fsys::create_symlink(KELBAR_BATCH_BINARY, at("kb"));
  const pid_t held = startConverting(beforeTheRename(), "err", at("kb"));
  ASSERT_TRUE(waitStopped(held, 10)) << "the run did not stop before its rename";
  const std::string temporary = at(firstTemporary(std::to_string(held)));
  ASSERT_TRUE(fileExists(temporary));
  EXPECT_EQ(readFile("/proc/" + std::to_string(held) + "/comm"), "kb\n");

  const RunResult second = batch({"--to", "3", "--into", "out", "other"});
  EXPECT_EQ(second.out, "1 file: 1 converted, 0 copied (already in layout 3), 0 not converted\n");
  EXPECT_EQ(second.err, "");
  EXPECT_TRUE(fileExists(temporary)) << "the held run's file was removed";

  const int status = continueUntilEnd(held, 20);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << get("err");
  EXPECT_EQ(said("err"), "");
  const auto out = tree("out");
  EXPECT_EQ(out.size(), 2u) << "a.wth and b.wth, no temporary file";
  EXPECT_TRUE(out.count("a.wth") && out.at("a.wth") == frameFile(3, bodies));
  EXPECT_TRUE(out.count("b.wth") && out.at("b.wth") == frameFile(3, bodies));
}

// A run killed outright (SIGKILL) once its output's temporary file is written leaves that file; the
// next run into the folder removes it and says so.
TEST_F(LinuxSweep, AKilledRunsFileIsRemovedByTheNext) {
  const pid_t killed = startConverting(stopAfter("write", 1, firstTemporary("{pid}")), "err");
  ASSERT_TRUE(waitStopped(killed, 10)) << "the run did not stop at its write";
  ::kill(killed, SIGKILL);
  int status = 0;
  ::waitpid(killed, &status, 0);
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
  ASSERT_EQ(namesIn("out"), std::vector<std::string>{temporaryName(std::to_string(killed), 1)});

  const RunResult next = batch({"--to", "3", "--into", "out", "in"});
  EXPECT_EQ(next.out, "1 file: 1 converted, 0 copied (already in layout 3), 0 not converted; 1 temporary file of "
                      "killed runs removed\n");
  EXPECT_EQ(next.err, "");
  EXPECT_EQ(next.status, 0);
  EXPECT_EQ(namesIn("out"), std::vector<std::string>{"a.wth"});
  EXPECT_TRUE(get("out/a.wth") == frameFile(3, bodies));
}

// A sweep that comes between a run's creation of its temporary file and its lock on it (the run
// held just after the creation) finds the file unheld and removes it: the run sees that its file
// has lost its name, makes another, and names its output whole.
TEST_F(LinuxSweep, ASweepBetweenACreationAndItsLock) {
  const pid_t held = startConverting(stopAfter("openat", 1, firstTemporary("{pid}")), "err");
  ASSERT_TRUE(waitStopped(held, 10)) << "the run did not stop at its creation";
  ASSERT_TRUE(fileExists(at(firstTemporary(std::to_string(held)))));

  const RunResult second = batch({"--to", "3", "--into", "out", "other"});
  EXPECT_EQ(second.out, "1 file: 1 converted, 0 copied (already in layout 3), 0 not converted; 1 temporary file of "
                        "killed runs removed\n");
  EXPECT_FALSE(fileExists(at(firstTemporary(std::to_string(held)))));

  const int status = continueUntilEnd(held, 20);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << get("err");
  EXPECT_EQ(said("err"), "");
  EXPECT_EQ(namesIn("out"), (std::vector<std::string>{"a.wth", "b.wth"}));
  EXPECT_TRUE(get("out/a.wth") == frameFile(3, bodies));
}

// A sweep that opened a run's temporary file just before the run renamed it to its output (the
// sweep held just after its open, the run just before its rename) takes the lock only once the run
// has named its output and let go; meanwhile another run has made a file of the temporary name and
// holds it. The sweep sees that the name is no longer its file's and removes nothing.
TEST_F(LinuxSweep, ASweepThatOpenedANameBeforeItsRename) {
  const pid_t renaming = startConverting(beforeTheRename(), "err");
  ASSERT_TRUE(waitStopped(renaming, 10)) << "the run did not stop before its rename";
  const std::string temporary = at(firstTemporary(std::to_string(renaming)));
  const int fd = ::open(at("errSweep").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const pid_t sweeping = startBatch(dir.path(), {"--to", "3", "--into", "out", "--quiet", "other"},
                                    stopAfter("openat", 1, firstTemporary(std::to_string(renaming))), fd);
  ::close(fd);
  started_.push_back(sweeping);
  ASSERT_TRUE(waitStopped(sweeping, 10)) << "the sweep did not stop at its open";

  int status = continueUntilEnd(renaming, 20);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << get("err");
  ASSERT_FALSE(fileExists(temporary));
  put("out/" + temporaryName(std::to_string(renaming), 1), "another run's");
  const int other = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_TRUE(other >= 0 && ::flock(other, LOCK_EX) == 0);

  status = continueUntilEnd(sweeping, 20);
  ::close(other);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << " " << get("errSweep");
  EXPECT_EQ(said("errSweep"), "");
  EXPECT_EQ(readFile(temporary), "another run's");
  EXPECT_TRUE(get("out/a.wth") == frameFile(3, bodies));
  EXPECT_TRUE(get("out/b.wth") == frameFile(3, bodies));
  EXPECT_EQ(namesIn("out").size(), 3u);
}

}  // namespace
}  // namespace kelbar::testing
