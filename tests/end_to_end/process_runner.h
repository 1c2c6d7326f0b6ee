// Runs a program in a directory and collects its standard output, standard error and status.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace kelbar::testing {

struct RunOptions {
  std::string directory;                  // working directory of the child
  std::optional<std::string> input;       // standard input's bytes; /dev/null when absent
  std::optional<std::string> outputPath;  // standard output sent to this path instead of being captured
  bool inputThroughPipe = false;          // standard input is a pipe fed with `input` by another process
  std::optional<long> fileSizeLimit;      // RLIMIT_FSIZE in bytes; SIGXFSZ keeps its default action
  std::optional<unsigned> userId;         // run as this user and group (needs root)
  // Standard output into a pipe whose reader closes it once this text has arrived; standard input
  // is then fed through a pipe only after the close.
  std::optional<std::string> closeOutputAfter;
  std::vector<int> closedDescriptors;  // standard descriptors closed before the program starts
  int timeoutSeconds = 60;             // a run still going then is killed: a hang fails its test
};

struct RunResult {
  std::string out;
  std::string err;
  int status = -1;  // exit status, or 128 + signal number
  bool timedOut = false;
};

// Waits for the child, killing it with SIGKILL once the seconds have passed; the status as above.
int waitBounded(int pid, int seconds, bool& timedOut);

// Waits, at most the seconds, until the process is stopped (by a SIGSTOP that strace injects); false
// when it ended or did not stop. The stop is taken, so a next one is reported anew.
bool waitStopped(int pid, int seconds);
// Continues the process whenever it stops again until it ends (killed after the seconds, which
// fails the test); the wait status.
int continueUntilEnd(int pid, int seconds);

// A process that opens the named FIFO for writing, waits delaySeconds with it open, writes the bytes
// and exits; give its pid to stopWriter once the reader is done.
int feedFifo(const std::string& path, const std::string& bytes, unsigned delaySeconds = 0);
void stopWriter(int pid);

RunResult runProgram(const std::string& program, const std::vector<std::string>& arguments, const RunOptions& options);

// A run of a program on a named FIFO that no process writes when the run starts, whose writer comes
// while the run waits for one (Linux). The run is seen waiting (a poll with a time limit, the FIFO
// open) and stopped there: its time may run out while it is stopped, and once continued its poll
// first looks at the pipe again, so a busy machine cannot make the writer come late. Meanwhile the
// writer opens the FIFO and writes the bytes at once or, with writesLater, only once the continued
// run waits in a read of it. A run that left its wait before it could be stopped (the test was not
// given the processor for as long as the wait lasts) is tried anew, a few times.
struct LateWriterRun {
  RunResult result;
  bool heldInWait = false;  // false: the run was never held in its wait for a writer
  bool readWaited = false;  // with writesLater: the run was seen waiting in its read of the FIFO
};
LateWriterRun runWithLateWriter(const std::string& program, const std::vector<std::string>& arguments,
                                const std::string& directory, const std::string& fifo, const std::string& bytes,
                                bool writesLater = false);

// The program that runs a Windows program here (Wine), or nothing for a program of this system.
std::string emulatorFor(const std::string& program);

// The program and its arguments as execv takes them: pointers into `all`, which must outlive them.
std::vector<char*> execArguments(std::vector<std::string>& all, const std::string& program,
                                 const std::vector<std::string>& arguments);

// Reads what a terminal's master side shows into `shown` until every end of the terminal has
// closed (the program ended) or the seconds have passed; after each look, answer may type into it,
// and once it says it has, it is not asked again. Whether it has.
bool watchTerminal(int master, int seconds, std::string& shown, const std::function<bool()>& answer);

// The strace program, or nothing where it is not installed.
std::string stracePath();

// Whether runProgram can switch to another user here.
bool canSwitchUser();

// A fresh temporary directory, removed with everything in it when the object goes.
class TemporaryDirectory {
 public:
  TemporaryDirectory();
  ~TemporaryDirectory();
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  std::vector<std::string> entries() const;  // sorted names

 private:
  std::string path_;
};

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);
bool fileExists(const std::string& path);

}  // namespace kelbar::testing
