// Shared fixture of the end-to-end tests: a temporary directory and the built binary.
#pragma once

#include <gtest/gtest.h>

#include "end_to_end/process_runner.h"
#include "end_to_end/weather_files.h"

namespace kelbar::testing {

inline bool isWindowsProgram(const std::string& program) { return program.ends_with(".exe"); }

// Text a program printed, with its system's line ends (CR LF from a Windows program, LF from a
// Linux one) turned into LF; a line end of the other kind fails the test.
inline std::string plainLines(const std::string& program, const std::string& text) {
  const bool windows = isWindowsProgram(program);
  std::string lines;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i > 0 && text[i - 1] == '\r') != windows)
      ADD_FAILURE() << "a line end not of " << (windows ? "Windows" : "Linux") << " at byte " << i << " of\n" << text;
    if (windows && text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines.push_back(text[i]);
  }
  return lines;
}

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
