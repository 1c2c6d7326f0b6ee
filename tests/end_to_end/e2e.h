// Shared fixture of the end-to-end tests: a temporary directory and the built binary.
#pragma once

#include <gtest/gtest.h>

#include "end_to_end/process_runner.h"
#include "end_to_end/weather_files.h"

namespace kelbar::testing {

class EndToEnd : public ::testing::Test {
 protected:
  RunResult kelbar(const std::vector<std::string>& arguments, RunOptions options = {}) {
    if (options.directory.empty()) options.directory = dir.path();
    return runProgram(KELBAR_BINARY, arguments, options);
  }
  std::string at(const std::string& name) const { return dir / name; }
  void put(const std::string& name, const std::string& bytes) { writeFile(at(name), bytes); }
  std::string get(const std::string& name) const { return readFile(at(name)); }

  // A normal run's console: banner, summary, completion.
  static std::string completedConsole(const Header& header = {}) {
    auto lines = bannerLines();
    for (const auto& l : summaryLines(header)) lines.push_back(l);
    lines.push_back("Processing completed");
    return completedRun(lines);
  }

  TemporaryDirectory dir;
};

}  // namespace kelbar::testing
