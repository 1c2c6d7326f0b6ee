// kelbar-inspect FILE...: tells which layout each weather file is in, and whether it is whole.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "frame/error_condition.h"
#include "identify/identification.h"
#include "identify/identification_report.h"
#include "identify/read_only_file_system.h"

namespace {

constexpr std::string_view usage =
    "usage: kelbar-inspect [--help] [--version] [--] FILE...\n"
    "Tells which of the four QEB-2 weather file layouts each FILE is in (1 Liant/RM, 2 Microway,\n"
    "3 Microsoft, 4 Lahey) and whether all 24 records are whole; shows the header of a whole file.\n"
    "Exit status: 0 when every FILE is a whole weather file, 1 when any is not, 2 for a usage error.\n";

// No file is asked for from the console: a blank name is refused before any unit sees it.
class NoPrompt final : public kelbar::FileNamePrompt {
 public:
  void endPendingLine() override {}
  void show(std::string_view) override {}
  std::optional<std::string> readLine() override { return std::nullopt; }
};

void put(std::FILE* stream, std::string_view text) { std::fwrite(text.data(), 1, text.size(), stream); }

void problem(const std::string& name, std::string_view reason) {
  put(stderr, "kelbar-inspect: " + name + ": " + std::string(reason) + "\n");
}

// Names are handed to the units as paths, so that CON or NUL mean files here, not devices, and
// leading blanks are part of the name.
std::string pathFor(const std::string& name) { return name.starts_with('/') ? name : "./" + name; }

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  bool optionsEnd = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnd && arg == "--") {
      optionsEnd = true;
    } else if (!optionsEnd && arg == "--help") {
      put(stdout, usage);
      return 0;
    } else if (!optionsEnd && arg == "--version") {
      put(stdout, "kelbar-inspect " KELBAR_VERSION "\n");
      return 0;
    } else if (!optionsEnd && arg.size() > 1 && arg.starts_with('-')) {
      put(stderr, "kelbar-inspect: unknown option " + std::string(arg) + "\n");
      put(stderr, usage);
      return 2;
    } else {
      files.emplace_back(arg);
    }
  }
  if (files.empty()) {
    put(stderr, usage);
    return 2;
  }

  kelbar::PosixFileSystem system;
  kelbar::ReadOnlyFileSystem fileSystem(system);
  NoPrompt prompt;
  kelbar::UnitTable table(fileSystem, prompt);
  int status = 0;
  bool first = true;
  for (const std::string& name : files) {
    if (name.empty()) {
      problem(name, "an empty file name");
      status = 1;
      continue;
    }
    const kelbar::Identification identification = kelbar::identifyFile(table, pathFor(name));
    if (identification.problem != kelbar::ErrorCondition::none) {
      problem(name, kelbar::errorMessage(identification.problem));
      status = 1;
      continue;
    }
    if (!first) put(stdout, "\n");
    first = false;
    put(stdout, kelbar::identificationReport(name, identification));
    if (!identification.whole) status = 1;
    std::fflush(stdout);
  }
  if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
    put(stderr, "kelbar-inspect: could not write the report\n");
    return 1;
  }
  return status;
}
