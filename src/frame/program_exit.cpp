// Exit sequence and stop path.
#include "frame/program_exit.h"

#include <cstdlib>
#include <string_view>

#include "frame/platform.h"
#include "frame/run_streams.h"

namespace kelbar {
namespace {

[[noreturn]] void endProcess(const Run& run, int status) {
  run.edges.end(status);
  std::abort();  // a process-end hook must not return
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
  // A second exit never starts: whatever asks for one during the first only ends the process.
  if (run->exiting) endProcess(*run, run->exitStatus);
  run->exiting = true;
  run->exitStatus = status;
  for (auto it = run->endOfRunActions.rbegin(); it != run->endOfRunActions.rend(); ++it)
    if (*it) (*it)();
  endProcess(*run, run->exitStatus);
}

void stopProgram() {
  if (const Run* run = currentRun(); run != nullptr && run->preStopAction) run->preStopAction();
  writeRunStreamIgnoringResult(platform::standardOutput, "Stop - Program terminated.\r\n");
  exitProgram(exitStopped);
}

}  // namespace kelbar
