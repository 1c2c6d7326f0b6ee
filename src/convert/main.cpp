// Start-up, in order: the process prepared, the run (argument vector, console, unit table)
// installed on the thread, then the run sequence, which ends the process.
#include "convert/conversion_run.h"
#include "convert/run_conversion.h"
#include "frame/arguments.h"
#include "frame/process_start.h"

int main(int argc, char** argv) {
  kelbar::prepareConversionProcess();
  kelbar::ConversionRun run(kelbar::systemArgumentVector(argc, argv));
  kelbar::RunGuard installed(run);
  kelbar::runConversion();
}
