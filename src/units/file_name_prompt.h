// Where a blank file name is asked for when no command-line argument is left to take.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kelbar {

class FileNamePrompt {
 public:
  virtual ~FileNamePrompt() = default;
  // Ends the console's pending line, before the first prompt.
  virtual void endPendingLine() = 0;
  virtual void show(std::string_view text) = 0;
  // One line without its line end; nothing at the end of the input.
  virtual std::optional<std::string> readLine() = 0;
};

// The prompt's exact text for a unit.
std::string promptText(std::int16_t unit);

// No prompt at all, for programs that never ask: every blank name stays blank and meets the end of
// the input.
class NoFileNamePrompt final : public FileNamePrompt {
 public:
  void endPendingLine() override {}
  void show(std::string_view) override {}
  std::optional<std::string> readLine() override { return std::nullopt; }
};

// The prompt on the program's console: standard output and standard input.
class ConsolePrompt final : public FileNamePrompt {
 public:
  void endPendingLine() override;
  void show(std::string_view text) override;
  std::optional<std::string> readLine() override;
};

}  // namespace kelbar
