// The run installed on each thread.
#include "frame/run.h"

namespace kelbar {
namespace {

// The one piece of state per thread: a pointer, which needs no destructor at a thread's end.
thread_local Run* installed = nullptr;

std::vector<std::string> withProgramName(std::vector<std::string> entries) {
  // A system that reports no program name still leaves entry 0 in place, empty.
  if (entries.empty()) entries.emplace_back();
  return entries;
}

}  // namespace

Run::Run(std::vector<std::string> arguments, RunEdges edges)
    : arguments(withProgramName(std::move(arguments))), edges(edges) {}

Run* currentRun() { return installed; }

RunGuard::RunGuard(Run& run) : previous_(installed) { installed = &run; }

RunGuard::~RunGuard() { installed = previous_; }

}  // namespace kelbar
