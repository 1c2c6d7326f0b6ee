// Start-up, in order: the process prepared, argument vector, console, unit table, then the run
// sequence.
#include "console/console.h"
#include "convert/run_conversion.h"
#include "frame/arguments.h"
#include "frame/process_start.h"
#include "units/unit_statements.h"

int main(int argc, char** argv) {
  kelbar::prepareConversionProcess();
  kelbar::loadArgumentVector(argc, argv);
  kelbar::createConsole();
  kelbar::createUnitTable();
  kelbar::runConversion();
}
