// Exit sequence and stop path.
#include "frame/program_exit.h"

#include <cstdlib>
#include <string_view>

#include "frame/platform.h"
#include "frame/run_streams.h"

namespace kelbar {
namespace {

[[noreturn]] void leaveRun(const Run& run, int status) {
  run.edges.leave(status);
  std::abort();  // a leave that returns is a fault: the run must not go on
}

}  // namespace

bool exitInProgress() {
  const Run* run = currentRun();
  return run != nullptr && run->exiting;
}

void markExitFailed() {
  if (Run* run = currentRun()) run->exitStatus = exitRunTimeError;
}

void exitProgram(int status) {
  Run* run = currentRun();
  if (run == nullptr) std::exit(status);  // no run, no actions
  // A second exit never starts: whatever asks for one during the first only leaves the run.
  if (run->exiting) leaveRun(*run, run->exitStatus);
  run->exiting = true;
  run->exitStatus = status;
  for (auto it = run->endOfRunActions.rbegin(); it != run->endOfRunActions.rend(); ++it)
    if (*it) (*it)();
  leaveRun(*run, run->exitStatus);
}

void stopProgram() {
  if (const Run* run = currentRun(); run != nullptr && run->preStopAction) run->preStopAction();
  writeRunStreamIgnoringResult(platform::standardOutput, "Stop - Program terminated.\r\n");
  exitProgram(exitStopped);
}

}  // namespace kelbar
