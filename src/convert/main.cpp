// Start-up: argument vector, console, then the end of the run.
#include <csignal>

#include "console/console.h"
#include "frame/arguments.h"
#include "frame/program_exit.h"

int main(int argc, char** argv) {
  // A closed pipe must surface as a failed write with a report, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  kelbar::setArgumentVector(argc, argv);
  kelbar::createConsole();
  kelbar::exitProgram(kelbar::exitSuccess);
}
