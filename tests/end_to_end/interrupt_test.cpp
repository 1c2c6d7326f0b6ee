// Interrupted runs: the output file the run created is removed, nothing else, and the process ends
// by the signal. To stop the run at a known point, its input is the device CON, which reads standard
// output: here a socket, so the test hands out the input a piece at a time and reads the console.
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

class LinuxInterrupts : public EndToEnd {
 protected:
  pid_t start(const std::vector<std::string>& args, int ignored = 0) {
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, pair) != 0) throw std::runtime_error("socketpair failed");
    std::vector<std::string> all;
    std::vector<char*> argv = execArguments(all, KELBAR_BINARY, args);
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (in < 0 || err < 0 || ::dup2(in, 0) < 0 || ::dup2(pair[1], 1) < 0 || ::dup2(err, 2) < 0) ::_exit(126);
      ::close(pair[0]);
      if (::chdir(dir.path().c_str()) != 0) ::_exit(126);
      for (const int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, s == ignored ? SIG_IGN : SIG_DFL);
      ::execv(KELBAR_BINARY, argv.data());
      ::_exit(127);
    }
    ::close(pair[1]);
    socket_ = pair[0];
    return pid;
  }
  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(socket_, bytes.data(), bytes.size());
      if (n <= 0) throw std::runtime_error("send failed");
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }
  // Waits, at most ten seconds, until the named file exists with the size.
  bool waitForFile(const std::string& name, std::uintmax_t size) {
    for (int i = 0; i < 10000; ++i) {
      std::error_code ec;
      if (fsys::file_size(at(name), ec) == size && !ec) return true;
      ::usleep(1000);
    }
    return false;
  }
  // Everything the console wrote, once the process has ended.
  std::string console() {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(socket_, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<std::size_t>(n));
    ::close(socket_);
    return text;
  }
  void TearDown() override { fsys::remove(errPath); }

  const std::vector<Body> bodies = makeBodies(24, 41);
  const std::string input = frameFile(1, bodies);
  const std::string errPath = dir.path() + ".stderr";
  int socket_ = -1;
};

TEST_F(LinuxInterrupts, RemoveTheOutputThisRunCreatedAndEndByTheSignal) {
  struct Row {
    int signal;
    int to;
    int records;                // whole records handed out before the signal
    std::uintmax_t onDisk;      // the output's size by then: the transfer buffer reaches the file
  };
  const Row rows[] = {{SIGINT, 4, 0, 0}, {SIGTERM, 3, 6, 32256}, {SIGHUP, 1, 6, 32256}};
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
}

// Started with the signal ignored (nohup, a background job), the run does not stop for it.
TEST_F(LinuxInterrupts, IgnoredSignalStaysIgnored) {
  const pid_t pid = start({"1", "CON", "2", "out.wth"}, SIGINT);
  send(input.substr(0, 4));
  ASSERT_TRUE(waitForFile("out.wth", 0));
  ::kill(pid, SIGINT);
  send(input);
  bool timedOut = false;
  EXPECT_EQ(waitBounded(pid, 20, timedOut), 0);
  EXPECT_NE(console().find("Processing completed"), std::string::npos);
  EXPECT_TRUE(get("out.wth") == frameFile(2, bodies));
}

}  // namespace
}  // namespace kelbar::testing
