// The fixture of kelbar-batch's end-to-end tests on Linux: the program run in a test folder, its
// files put and read back, kelbar's own output to compare with.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "end_to_end/e2e.h"

namespace kelbar::testing {

class LinuxBatch : public EndToEnd {
 protected:
  RunResult batch(const std::vector<std::string>& arguments, RunOptions options = {}) {
    if (options.directory.empty()) options.directory = dir.path();
    return runProgram(KELBAR_BATCH_BINARY, arguments, options);
  }
  // What kelbar itself writes for the file converted from one layout to another.
  std::string kelbarOutput(const std::string& input, int from, int to) {
    put("kelbar-in.wth", input);
    const RunResult r = kelbar({std::to_string(from), "kelbar-in.wth", std::to_string(to), "kelbar-out.wth"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    std::string out = get("kelbar-out.wth");
    std::filesystem::remove(at("kelbar-in.wth"));
    std::filesystem::remove(at("kelbar-out.wth"));
    return out;
  }
  void putIn(const std::string& name, const std::string& bytes) {
    std::filesystem::create_directories(std::filesystem::path(at(name)).parent_path());
    put(name, bytes);
  }
  // Every file below the folder, by its path below it, with its bytes.
  std::map<std::string, std::string> tree(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(at(folder)))
      if (e.is_regular_file()) files[std::filesystem::relative(e.path(), at(folder)).string()] = readFile(e.path());
    return files;
  }

  // Waits until the files just put are older than the 2 s in which a run reads a file again a
  // moment later before it names its output, so that a run takes them as a folder copied minutes ago.
  static void letFilesAge() { std::this_thread::sleep_for(std::chrono::milliseconds(2100)); }

  const std::vector<Body> bodies = makeBodies(24, 5);
};

// While one lives, the runs this process starts write every output first under a named temporary
// file, as on a file system that makes no file without a name: for the tests of those files.
class NamedTemporaries {
 public:
  NamedTemporaries() { ::setenv("KELBAR_BATCH_NAMED_TEMPORARIES", "1", 1); }
  ~NamedTemporaries() { ::unsetenv("KELBAR_BATCH_NAMED_TEMPORARIES"); }
  NamedTemporaries(const NamedTemporaries&) = delete;
  NamedTemporaries& operator=(const NamedTemporaries&) = delete;
};

// Runs kelbar-batch in the folder with standard error on `errorFd`, standard input empty, every
// signal at its default action but ignoredSignal (as nohup leaves SIGHUP); tracer goes in front
// (strace -D keeps the pid the program's own), with each "{pid}" in it replaced by that pid. The
// program is kelbar-batch, or a link to it or a copy of it under another name.
pid_t startBatch(const std::string& folder, const std::vector<std::string>& args,
                 const std::vector<std::string>& tracer, int errorFd, int ignoredSignal = 0,
                 const std::string& program = KELBAR_BATCH_BINARY);

// The name of kelbar-batch's temporary file number `count` in process `pid` (a number, or "{pid}"
// for startBatch) on this machine: ".kelbar-HOST-PID-N.tmp", HOST the eight hexadecimal digits of
// the FNV-1a hash of the host name.
std::string temporaryName(const std::string& pid, int count);
bool isTemporaryName(const std::string& name);

// Starts the program (with its runner, as execArguments takes them) in the folder with standard
// input the read end of a pipe, standard output and error thrown away; the pipe's write end is
// `feed`, whose close lets the program read the end of its input. The child's pid.
pid_t startFedByPipe(std::vector<std::string>& all, const std::string& program, const std::vector<std::string>& args,
                     const std::string& folder, int& feed);

}  // namespace kelbar::testing
