// The program's console on standard output: failed writes end the run with a report naming CON.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/console.h"
#include "frame/program_exit.h"

namespace kelbar {
namespace {

void writeTo(const char* device) {
  const int fd = ::open(device, O_WRONLY);
  ::dup2(fd, STDOUT_FILENO);
  Run run({"kelbar"});
  RunGuard installed(run);
  RunConsole console(run);
  const FormatItem format[] = {literal(" Processing completed")};
  writeFormatted(format);
  exitProgram(0);
}

TEST(ConsoleDeathTest, FullStandardOutputIsReportedAsCon) {
  EXPECT_EXIT(writeTo("/dev/full"), testing::ExitedWithCode(1),
              "^\r\nrun-time error F6422: WRITE\\(CON\\)\r\n- [^\r]+\r\n$");
}

TEST(ConsoleDeathTest, WorkingStandardOutputEndsNormally) {
  EXPECT_EXIT(writeTo("/dev/null"), testing::ExitedWithCode(0), "^$");
}

}  // namespace
}  // namespace kelbar
