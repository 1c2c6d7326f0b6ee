// Inputs that are not ordinary files: a pipe on standard input and a named FIFO, for kelbar and
// kelbar-inspect. Every run is bounded, so a program that waits on its own descriptor fails.
#include <array>
#include <filesystem>
#include <sys/stat.h>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

class LinuxStreams : public EndToEnd {
 protected:
  RunResult throughPipe(const std::string& program, const std::vector<std::string>& args, const std::string& bytes) {
    RunOptions options;
    options.directory = dir.path();
    options.input = bytes;
    options.inputThroughPipe = true;
    options.timeoutSeconds = 20;
    return runProgram(program, args, options);
  }
  RunResult throughFifo(const std::string& program, const std::vector<std::string>& args, const std::string& bytes) {
    std::filesystem::remove(at("fifo.wth"));
    if (::mkfifo(at("fifo.wth").c_str(), 0644) != 0) throw std::runtime_error("mkfifo failed");
    const int writer = feedFifo(at("fifo.wth"), bytes);
    RunOptions options;
    options.directory = dir.path();
    options.timeoutSeconds = 20;
    RunResult r = runProgram(program, args, options);
    stopWriter(writer);
    return r;
  }
  const std::vector<Body> bodies = makeBodies(24, 31);
};

// A stream could not go back to the start after its lead bytes are tested: the rewind refuses it
// before a byte is read, whatever it holds, with a report, status 1, and no output file. A FIFO
// that no program writes is refused the same way, without waiting for a writer.
TEST_F(LinuxStreams, ConversionFromAStreamIsReportedNeverHangs) {
  for (int layout = 1; layout <= 4; ++layout) {
    const std::string whole = frameFile(layout, bodies);
    for (const std::size_t size : {std::size_t{2}, std::size_t{20000}, whole.size()}) {
      const std::string bytes = whole.substr(0, size);
      for (const bool fifo : {false, true}) {
        const std::string name = fifo ? "fifo.wth" : "/dev/stdin";
        const std::vector<std::string> args{std::to_string(layout), name, layout == 1 ? "2" : "1", "out.wth"};
        const RunResult r = fifo ? throughFifo(KELBAR_BINARY, args, bytes) : throughPipe(KELBAR_BINARY, args, bytes);
        const std::string where = "layout " + std::to_string(layout) + ", " + std::to_string(size) + " bytes, " + name;
        ASSERT_FALSE(r.timedOut) << where;
        EXPECT_EQ(r.out, completedRun(bannerLines())) << where;
        EXPECT_EQ(r.err, report("6500", "REWIND", name)) << where;
        EXPECT_EQ(r.status, 1) << where;
        EXPECT_FALSE(fileExists(at("out.wth"))) << where;
      }
    }
  }
  ASSERT_EQ(::mkfifo(at("lonely.wth").c_str(), 0644), 0);
  RunOptions bounded;
  bounded.directory = dir.path();
  bounded.timeoutSeconds = 20;
  const RunResult r = runProgram(KELBAR_BINARY, {"1", "lonely.wth", "2", "out.wth"}, bounded);
  ASSERT_FALSE(r.timedOut) << "a FIFO without a writer";
  EXPECT_EQ(r.out, completedRun(bannerLines()));
  EXPECT_EQ(r.err, report("6500", "REWIND", "lonely.wth"));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(fileExists(at("out.wth")));
}

TEST_F(LinuxStreams, InspectionOfAStreamSeesItFromItsFirstByte) {
  for (int layout = 1; layout <= 4; ++layout) {
    const std::string whole = frameFile(layout, bodies);
    for (const bool fifo : {false, true}) {
      const std::string name = fifo ? "fifo.wth" : "/dev/stdin";
      const RunResult r = fifo ? throughFifo(KELBAR_INSPECT_BINARY, {name}, whole)
                               : throughPipe(KELBAR_INSPECT_BINARY, {name}, whole);
      ASSERT_FALSE(r.timedOut) << layout << name;
      EXPECT_EQ(r.out.substr(0, r.out.find('\n')), name + ": layout " + std::to_string(layout) + " (" +
                                                       std::string(std::array{"Liant/RM", "Microway", "Microsoft",
                                                                              "Lahey"}[layout - 1]) +
                                                       "), 24 whole records")
          << name;
      EXPECT_NE(r.out.find("after the 24th record: nothing\n"), std::string::npos) << layout << name;
      EXPECT_EQ(r.status, 0) << layout << name;
    }
    // Damaged and cut streams get the verdict a file of the same bytes gets.
    put("same.wth", whole.substr(0, whole.size() / 2));
    const RunResult cut = throughPipe(KELBAR_INSPECT_BINARY, {"/dev/stdin"}, whole.substr(0, whole.size() / 2));
    RunOptions inDirectory;
    inDirectory.directory = dir.path();
    const RunResult file = runProgram(KELBAR_INSPECT_BINARY, {at("same.wth")}, inDirectory);
    EXPECT_EQ(cut.out.substr(cut.out.find(':')), file.out.substr(file.out.find(':'))) << layout;
    EXPECT_EQ(cut.status, 1);
  }
}

TEST_F(LinuxStreams, InspectionRefusesAStreamLongerThanAnyWeatherFile) {
  const RunResult r = throughPipe(KELBAR_INSPECT_BINARY, {"/dev/stdin"}, std::string((16u << 20) + 1, '\x40'));
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kelbar-inspect: /dev/stdin: a stream longer than 16 MiB, more than any weather file; save it "
                   "to a file to inspect it\n");
  EXPECT_EQ(r.status, 1);
  const RunResult atLimit = throughPipe(KELBAR_INSPECT_BINARY, {"/dev/stdin"}, std::string(16u << 20, '\x40'));
  EXPECT_EQ(atLimit.out, "/dev/stdin: matches no layout: its first bytes are 40 40 40 40\n");
}

}  // namespace
}  // namespace kelbar::testing
