// Exit sequence: order of end-of-run actions, at most once, failures during the exit, stop path.
#include "frame/program_exit.h"

#include <gtest/gtest.h>

#include "frame/platform.h"
#include "frame/raw_output.h"
#include "frame/run_time_error.h"

namespace kelbar {
namespace {

// Checks the end of a run by letting exitProgram or stopProgram end a death test's child process,
// then matching its exit code and standard error. The registered actions write short words there,
// so the order of the words is the order in which the actions ran. The patterns are anchored at
// both ends, which also catches an action that runs twice or should not have run.
void say(std::string_view text) { writeIgnoringResult(platform::standardError, text); }

class ProgramExitDeathTest : public ::testing::Test {
 protected:
  kelbar::Run run{{"kelbar"}};
  RunGuard installed{run};
};

TEST_F(ProgramExitDeathTest, ActionsRunInReverseOrderThenStatus) {
  run.registerEndOfRunAction([] { say("first;"); });
  run.registerEndOfRunAction([] { say("second;"); });
  // The exit happens in a child process, so the actions are still registered here for the next
  // expectation.
  EXPECT_EXIT(exitProgram(0), testing::ExitedWithCode(0), "^second;first;$");
  EXPECT_EXIT(exitProgram(1), testing::ExitedWithCode(1), "^second;first;$");
}

TEST_F(ProgramExitDeathTest, AnActionAskingForAnotherExitDoesNotRunActionsTwice) {
  run.registerEndOfRunAction([] { say("console;"); });
  run.registerEndOfRunAction([] {
    say("units;");
    // This exit ends the process at once: "console;", registered earlier and therefore due later,
    // is never written.
    exitProgram(0);
  });
  EXPECT_EXIT(exitProgram(0), testing::ExitedWithCode(0), "^units;$");
}

TEST_F(ProgramExitDeathTest, FailingActionReportsOnceTurnsStatusToOneAndExitGoesOn) {
  run.registerEndOfRunAction([] { say("console;"); });
  run.registerEndOfRunAction([] {
    // Without IOSTAT this error would normally end the program; during an exit it reports and
    // returns, so the action goes on to "unit closed;".
    raiseRunTimeError(ErrorCondition::deviceFull, {StatementKind::close, 11, "OUT.WTH", false});
    say("unit closed;");
  });
  // The CR of a line end is optional here: on Windows the death test reads standard error as text.
  const std::string report = "\r?\nrun-time error F6422: CLOSE\\(OUT.WTH\\)\r?\n- .*\r?\n";
  EXPECT_EXIT(exitProgram(0), testing::ExitedWithCode(1), "^" + report + "unit closed;console;$");
  // A failed action outranks the stop status: 1 here, not the 2 of an undisturbed stop.
  EXPECT_EXIT(stopProgram(), testing::ExitedWithCode(1), "^" + report + "unit closed;console;$");
}

TEST_F(ProgramExitDeathTest, StopRunsPreStopActionThenExitsWithTwo) {
  run.setPreStopAction([] { say("line end;"); });
  run.registerEndOfRunAction([] { say("console;"); });
  EXPECT_EXIT(stopProgram(), testing::ExitedWithCode(2), "^line end;console;$");
}

}  // namespace
}  // namespace kelbar
