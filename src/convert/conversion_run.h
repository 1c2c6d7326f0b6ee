// One run of kelbar: its argument vector, its end and streams, its console and its unit table in
// one object, created in start-up order (arguments, console, unit table) and gone together. Its
// maker installs it on the thread (RunGuard) and calls runConversion, which ends the run.
#pragma once

#include <string>
#include <vector>

#include "console/console.h"
#include "frame/run.h"
#include "units/unit_statements.h"

namespace kelbar {

class ConversionRun : public Run {
 public:
  explicit ConversionRun(std::vector<std::string> arguments, RunEdges edges = {}, RunFiles files = {})
      : Run(std::move(arguments), edges), console_(*this), units_(*this, files) {}

 private:
  RunConsole console_;
  RunUnits units_;
};

}  // namespace kelbar
