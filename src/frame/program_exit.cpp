// Exit sequence and stop path.
#include "frame/program_exit.h"

#include <cstdlib>
#include <string_view>
#include <vector>

#include "frame/platform.h"
#include "frame/run_streams.h"

namespace kelbar {
namespace {

struct ExitState {
  std::vector<EndOfRunAction> actions;
  EndOfRunAction preStop;
  bool exiting = false;
  int status = 0;
  ProcessEnd end = &std::exit;
};

// Each thread's runs have their own: runs on several threads end each to its own caller.
ExitState& state() {
  thread_local ExitState s;
  return s;
}

[[noreturn]] void endProcess(int status) {
  state().end(status);
  std::abort();  // a process-end hook must not return
}

}  // namespace

void registerEndOfRunAction(EndOfRunAction action) { state().actions.push_back(std::move(action)); }

void setPreStopAction(EndOfRunAction action) { state().preStop = std::move(action); }

bool exitInProgress() { return state().exiting; }

void markExitFailed() { state().status = 1; }

void setProcessEnd(ProcessEnd end) { state().end = end; }

void resetProgramExit() {
  auto& s = state();
  s.actions.clear();
  s.preStop = nullptr;
  s.exiting = false;
  s.status = 0;
}

void exitProgram(int status) {
  auto& s = state();
  // A second exit never starts: whatever asks for one during the first only ends the process.
  if (s.exiting) endProcess(s.status);
  s.exiting = true;
  s.status = status;
  for (auto it = s.actions.rbegin(); it != s.actions.rend(); ++it)
    if (*it) (*it)();
  endProcess(s.status);
}

void stopProgram() {
  if (state().preStop) state().preStop();
  writeRunStreamIgnoringResult(platform::standardOutput, "Stop - Program terminated.\r\n");
  exitProgram(exitStopped);
}

}  // namespace kelbar
