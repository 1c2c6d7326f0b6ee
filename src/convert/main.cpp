// Start-up, in order: standard descriptors guarded, argument vector, console, unit table, then the
// run sequence.
#include <csignal>

#include "console/console.h"
#include "convert/run_conversion.h"
#include "frame/arguments.h"
#include "frame/interrupt.h"
#include "frame/standard_streams.h"
#include "units/unit_statements.h"

int main(int argc, char** argv) {
  kelbar::guardStandardStreams();
  // A closed pipe and a file size limit must surface as failed writes with a report, not as a
  // silent death.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  kelbar::installInterruptHandlers();
  kelbar::setArgumentVector(argc, argv);
  kelbar::createConsole();
  kelbar::createUnitTable();
  kelbar::runConversion();
}
