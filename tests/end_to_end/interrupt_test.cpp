// Interrupted runs: the output file the run created is removed, nothing else, and the process ends
// by the signal, for each signal that ends a run; an ignored signal stays ignored.
#include <csignal>
#include <filesystem>
#include <sys/wait.h>

#include "end_to_end/interrupt_fixture.h"

namespace kelbar::testing {
namespace {

TEST_F(LinuxInterrupts, RemoveTheOutputThisRunCreatedAndEndByTheSignal) {
  struct Row {
    int signal;
    int to;
    int records;                // whole records handed out before the signal
    std::uintmax_t onDisk;      // the output's size by then: the transfer buffer reaches the file
  };
  const Row rows[] = {{SIGINT, 4, 0, 0},      {SIGTERM, 3, 6, 32256}, {SIGHUP, 1, 6, 32256},   {SIGQUIT, 2, 6, 32256},
                      {SIGALRM, 3, 0, 0},     {SIGUSR1, 1, 6, 32256}, {SIGUSR2, 4, 0, 0},      {SIGPROF, 2, 0, 0},
                      {SIGVTALRM, 3, 6, 32256}, {SIGXCPU, 1, 0, 0},   {SIGPOLL, 4, 6, 32256}};
  put("before.wth", "a file of its own");
  for (const Row& row : rows) {
    const pid_t pid = start({"1", "CON", std::to_string(row.to), "out.wth"});
    send(input.substr(0, 4));  // the lead bytes, dropped at the rewind
    ASSERT_TRUE(waitForFile("out.wth", 0)) << row.signal;
    if (row.records > 0) {
      send(input.substr(0, static_cast<std::size_t>(row.records) * 6208));
      ASSERT_TRUE(waitForFile("out.wth", row.onDisk)) << row.signal;
    }
    ::kill(pid, row.signal);
    bool timedOut = false;
    EXPECT_EQ(waitBounded(pid, 20, timedOut), 128 + row.signal);
    const std::string text = console();
    EXPECT_EQ(text.find("Processing completed"), std::string::npos);
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"before.wth"}) << "signal " << row.signal;
    EXPECT_EQ(get("before.wth"), "a file of its own");
    EXPECT_EQ(readFile(errPath), "");
  }
}

// A file that has taken the output's name since the run created it is not the run's to remove.
TEST_F(LinuxInterrupts, LeaveAFileThatTookTheOutputsName) {
  const pid_t pid = start({"1", "CON", "2", "out.wth"});
  send(input.substr(0, 4));
  ASSERT_TRUE(waitForFile("out.wth", 0));
  fsys::rename(at("out.wth"), at("moved.wth"));
  put("out.wth", "someone else's");
  ::kill(pid, SIGINT);
  bool timedOut = false;
  EXPECT_EQ(waitBounded(pid, 20, timedOut), 128 + SIGINT);
  console();
  EXPECT_EQ(get("out.wth"), "someone else's");
  EXPECT_TRUE(fileExists(at("moved.wth")));
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"moved.wth", "out.wth"})) << "nothing left under another name";
}

// The output's directory renamed during the run, or a link on the way to it pointed elsewhere, with
// another file now under the name given: the removal follows the directory the output was created
// in, and the other file stays.
TEST_F(LinuxInterrupts, RemovalFollowsTheOutputsDirectory) {
  for (const bool throughLink : {false, true}) {
    fsys::create_directory(at("made"));
    fsys::create_directory(at("other"));
    put("other/out.wth", "someone else's");
    if (throughLink) fsys::create_directory_symlink("made", at("sub"));
    const std::string via = throughLink ? "sub" : "made";
    const pid_t pid = start({"1", "CON", "3", via + "/out.wth"});
    send(input.substr(0, 4));
    ASSERT_TRUE(waitForFile("made/out.wth", 0) && waitForRead(pid)) << throughLink;
    if (throughLink) {
      fsys::remove(at("sub"));
      fsys::create_directory_symlink("other", at("sub"));
    } else {
      fsys::rename(at("made"), at("moved"));
      fsys::rename(at("other"), at("made"));
    }
    ::kill(pid, SIGINT);
    bool timedOut = false;
    EXPECT_EQ(waitBounded(pid, 20, timedOut), 128 + SIGINT) << throughLink;
    console();
    const std::string mine = throughLink ? "made" : "moved", theirs = throughLink ? "other" : "made";
    EXPECT_TRUE(fsys::is_empty(at(mine))) << throughLink;
    std::vector<std::string> left;
    for (const auto& entry : fsys::directory_iterator(at(theirs))) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"out.wth"}) << throughLink;
    EXPECT_EQ(get(theirs + "/out.wth"), "someone else's") << throughLink;
    for (const std::string& entry : dir.entries()) fsys::remove_all(at(entry));
  }
}

// Started with the signal ignored (nohup, a background job), the run does not stop for it.
TEST_F(LinuxInterrupts, IgnoredSignalStaysIgnored) {
  for (const int signal : {SIGINT, SIGQUIT, SIGUSR1}) {
    const pid_t pid = start({"1", "CON", "2", "out.wth"}, signal);
    send(input.substr(0, 4));
    ASSERT_TRUE(waitForFile("out.wth", 0));
    ::kill(pid, signal);
    send(input);
    bool timedOut = false;
    EXPECT_EQ(waitBounded(pid, 20, timedOut), 0) << signal;
    EXPECT_NE(console().find("Processing completed"), std::string::npos);
    EXPECT_TRUE(get("out.wth") == frameFile(2, bodies)) << signal;
    fsys::remove(at("out.wth"));
  }
}

// SIGQUIT ends the run with its default action once the output is gone: a core file where the
// system writes one.
TEST_F(LinuxInterrupts, QuitStillDumpsCore) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer turns core files off";
#endif
  if (readFile("/proc/sys/kernel/core_pattern") != "core\n") GTEST_SKIP() << "core files go elsewhere here";
  const pid_t pid = start({"1", "CON", "3", "out.wth"}, 0, {}, true);
  send(input.substr(0, 4));
  ASSERT_TRUE(waitForFile("out.wth", 0));
  ::kill(pid, SIGQUIT);
  const int status = finish(pid);
  console();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGQUIT);
  EXPECT_TRUE(WCOREDUMP(status));
  EXPECT_FALSE(fileExists(at("out.wth")));
}

}  // namespace
}  // namespace kelbar::testing
