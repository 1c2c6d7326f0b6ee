// The one way a run ends: end-of-run actions, then the process exit. Each acts on the current run
// (frame/run.h), which registers its actions as its parts are created.
#pragma once

#include "frame/run.h"

namespace kelbar {

// Exit statuses: a completed conversion, a run-time error report, a run ended through the stop path.
inline constexpr int exitSuccess = 0;
inline constexpr int exitRunTimeError = 1;
inline constexpr int exitStopped = 2;

// Runs the end-of-run actions in reverse order of registration, at most once, then ends the
// process with the status (turned to 1 when an action met a run-time error).
[[noreturn]] void exitProgram(int status);

// The stop path: pre-stop action, the stop message on standard output, exit status 2.
[[noreturn]] void stopProgram();

// True while exitProgram runs its actions: a run-time error then reports and returns.
bool exitInProgress();
// Called by the error path when an end-of-run action fails: the exit status becomes 1.
void markExitFailed();

}  // namespace kelbar
