// A run of kelbar as one object: what a run changes (its argument vector, its end, its standard
// streams, its console and its unit table) belongs to the run, so that runs on several threads go
// on side by side and nothing of one run is left for the next. Whoever runs kelbar makes one and
// installs it for the thread with a RunGuard; the statements reach it through currentRun().
#pragma once

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace kelbar {

class RunStreams;  // frame/run_streams.h
struct RunConsole;  // console/console.h: the console's part of a run
struct RunUnits;    // units/unit_statements.h: the unit table's part of a run

using EndOfRunAction = std::function<void()>;
// How a run is left at last, with its exit status: std::exit ends the process; a run inside another
// program (kelbar-batch's jobs, the page, the fuzzer) throws the status back to its maker. It must
// never return.
using LeaveRun = void (*)(int status);

// What a run meets at its edges: where its bytes go and how it is left; by default the process's
// streams and std::exit.
struct RunEdges {
  RunStreams* streams = nullptr;  // nullptr: the process's own standard streams
  LeaveRun leave = &std::exit;
};

class Run {
 public:
  explicit Run(std::vector<std::string> arguments, RunEdges edges = {});
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  void registerEndOfRunAction(EndOfRunAction action) { endOfRunActions.push_back(std::move(action)); }
  void setPreStopAction(EndOfRunAction action) { preStopAction = std::move(action); }

  const std::vector<std::string> arguments;  // entry 0 is the program's name, empty when none is known
  const RunEdges edges;
  std::vector<EndOfRunAction> endOfRunActions;  // run in reverse order by exitProgram
  EndOfRunAction preStopAction;
  bool exiting = false;  // exitProgram has begun
  int exitStatus = 0;
  // The parts kept by the layers above the frame, each filled by its own layer as it is created;
  // the frame never looks into them.
  RunConsole* console = nullptr;
  RunUnits* units = nullptr;
};

// The run installed on the calling thread, or nullptr outside any run. Outside a run the
// statements see the process's streams and an argument vector of entry 0 alone, and an exit ends
// the process at once: the state of a thread that never ran kelbar.
Run* currentRun();

// Installs the run on the calling thread for as long as the guard lives, then puts back the one
// installed before (none, but for a run started inside another).
class RunGuard {
 public:
  explicit RunGuard(Run& run);
  ~RunGuard();
  RunGuard(const RunGuard&) = delete;
  RunGuard& operator=(const RunGuard&) = delete;

 private:
  Run* previous_;
};

}  // namespace kelbar
