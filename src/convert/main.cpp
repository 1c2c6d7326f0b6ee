// Start-up, in order: standard descriptors guarded, argument vector, console, unit table, then the
// run sequence.
#include <csignal>

#include "console/console.h"
#include "convert/run_conversion.h"
#include "frame/arguments.h"
#include "frame/standard_streams.h"
#include "units/unit_statements.h"

int main(int argc, char** argv) {
  kelbar::guardStandardStreams();
  // A closed pipe must surface as a failed write with a report, not as a silent death.
  std::signal(SIGPIPE, SIG_IGN);
  kelbar::setArgumentVector(argc, argv);
  kelbar::createConsole();
  kelbar::createUnitTable();
  kelbar::runConversion();
}
