// A run of kelbar inside a process that outlives it (the page, tests): everything an earlier run
// left behind in the frame, the console and the unit table is forgotten, then the run starts up as
// main starts one.
#pragma once

#include <string>
#include <vector>

#include "frame/program_exit.h"

namespace kelbar {

// Resets the end-of-run actions, the console and the unit table, installs the argument vector and
// what ends the run, and creates the console and the unit table. runConversion comes next.
void startFreshRun(std::vector<std::string> arguments, ProcessEnd end);

}  // namespace kelbar
