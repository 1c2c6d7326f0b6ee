// kelbar-inspect FILE...: tells which layout each weather file is in, and whether it is whole.
#include <algorithm>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line/file_arguments.h"
#include "command_line/option_table.h"
#include "command_line/program_output.h"
#include "command_line/shown_name.h"
#include "frame/arguments.h"
#include "frame/error_condition.h"
#include "frame/platform.h"
#include "frame/process_start.h"
#include "frame/run.h"
#include "identify/device_note.h"
#include "identify/identification_json.h"
#include "identify/identification_report.h"
#include "identify/inspected_file.h"

namespace {

constexpr std::string_view usage =
    "usage: kelbar-inspect [-h | --help] [--version] [--] FILE...\n"
    "       kelbar-inspect --layout [--] FILE\n"
    "       kelbar-inspect --json [--] FILE...\n"
    "A FILE named - is standard input.\n"
    "Tells which of the four QEB-2 weather file layouts each FILE is in (1 Liant/RM, 2 Microway,\n"
    "3 Microsoft, 4 Lahey) and whether all 24 records are whole; shows the header of a whole file.\n"
    "With --layout, prints only the layout number of a whole FILE, and nothing when it is not whole.\n"
    "With --json, prints one JSON object per FILE, each on a line of its own.\n"
    "Exit status: 0 when every FILE is a whole weather file, 1 when any is not, 2 for a usage error.\n";

void problem(const std::string& name, std::string_view reason) {
  kelbar::writeProblem("kelbar-inspect: " + name + ": " + std::string(reason) + "\n");
}

// Names are handed to the units as paths, so that where the system allows it CON or NUL mean files
// here, not devices, and leading blanks are part of the name. On Windows they stand as given. The
// system itself gets the name as given (systemPath), never longer.
std::string pathFor(const std::string& name) {
  namespace platform = kelbar::platform;
  if (platform::relativeNamePrefix.empty() || name.starts_with('/')) return name;
  return std::string(platform::relativeNamePrefix) + name;
}

enum class Output { report, layoutOnly, json };

// Why a file was not judged at all.
enum class Refusal { none, emptyName, streamTooLong, pipeWithoutWriter, folder, unreadable };

// What one file is found to be, before anything is said of it.
struct FileFacts {
  std::string given;  // the name as given
  Refusal refusal = Refusal::none;
  kelbar::Identification identification;
  std::optional<std::string> device;  // when kelbar would read a device by that name
  bool whole() const { return refusal == Refusal::none && identification.wholeLayout.has_value(); }
};

// A name a wildcard found comes with the path that opens it as a file (listed); any other is opened
// by its name.
FileFacts judgeOne(kelbar::FileSystem& system, const std::string& given, const std::optional<std::string>& listed) {
  FileFacts f;
  f.given = given;
  if (given.empty()) {
    f.refusal = Refusal::emptyName;
    return f;
  }
  const std::string path = pathFor(listed.value_or(given));
  const bool standardInput = given == "-" && !listed;  // a file named - that a wildcard found is a file
  const kelbar::InspectedFile inspected =
      standardInput ? kelbar::inspectStandardInput(system) : kelbar::inspectFile(system, path);
  f.identification = inspected.identification;
  // When kelbar would read a device; a name handed over as it stands was read the same way.
  if (!standardInput) f.device = kelbar::deviceNote(given, path == given);
  f.refusal = inspected.streamTooLong       ? Refusal::streamTooLong
              : inspected.pipeWithoutWriter ? Refusal::pipeWithoutWriter
              : inspected.isFolder          ? Refusal::folder
              : f.identification.problem != kelbar::ErrorCondition::none ? Refusal::unreadable
                                                                          : Refusal::none;
  return f;
}

std::string refusalText(const FileFacts& f) {
  switch (f.refusal) {
    case Refusal::emptyName: return "an empty file name";
    case Refusal::streamTooLong:
      return "a stream longer than 16 MiB, more than any weather file; save it to a file to inspect it";
    case Refusal::pipeWithoutWriter: return "a named pipe with no writer";
    case Refusal::folder: return "a folder, not a file";
    case Refusal::unreadable: return std::string(kelbar::errorMessage(f.identification.problem));
    case Refusal::none: break;
  }
  return {};
}

// What one file gives: its report on standard output (or, with --layout, its layout number; with
// --json, its JSON line), reasons on standard error, with --json too.
void sayOne(const FileFacts& f, Output output, bool& first) {
  const std::string name = kelbar::shownName(f.given);  // every output shows the name escaped
  const auto json = [&](const kelbar::JsonFacts& facts) {
    if (output == Output::json) kelbar::writeReport(kelbar::identificationJson(facts) + "\n");
  };
  if (f.refusal != Refusal::none) {
    const std::string reason = refusalText(f);
    problem(name, reason);
    if (f.device) problem(name, *f.device);
    json({f.given, nullptr, reason, f.device});
    return;
  }
  if (output == Output::json) return json({f.given, &f.identification, std::nullopt, f.device});
  std::string report = kelbar::identificationReport(name, f.identification);
  if (f.device) report += "  " + *f.device + "\n";
  if (output == Output::layoutOnly) {
    if (f.identification.wholeLayout) {
      kelbar::writeReport(std::to_string(static_cast<int>(*f.identification.wholeLayout)) + "\n");
      if (f.device) problem(name, *f.device);
    } else {
      kelbar::writeProblem(report);  // why there is no number
    }
    return;
  }
  kelbar::writeReport(first ? report : "\n" + report);
  first = false;
}

// One file judged, then said; whether it is a whole weather file.
bool inspectOne(kelbar::FileSystem& system, const std::string& given, const std::optional<std::string>& listed,
                Output output, bool& first) {
  const FileFacts facts = judgeOne(system, given, listed);
  sayOne(facts, output, first);
  return facts.whole();
}

struct File {
  std::string name;
  bool unmatchedPattern = false;      // a pattern that matches no file, reported in its place
  std::optional<std::string> listed;  // for a name a wildcard found: the path of the file on disk
};

// What the command line asks for: the files to inspect and how, or an end at once.
struct Request {
  enum class End { none, usage, version, usageError, misquoted };
  End end = End::none;
  std::string problem;  // what is wrong, for a usage error (empty: the usage alone) or a kept quote
  Output output = Output::report;
  std::vector<File> files;
};

Request endingAtOnce(Request::End end, std::string problem = {}) {
  Request request;
  request.end = end;
  request.problem = std::move(problem);
  return request;
}

enum OptionId { layout, json };
constexpr kelbar::OptionRow optionTable[] = {{"--layout", {}, false, layout}, {"--json", {}, false, json}};

// The files the operands name, in order; a pattern stands for its matches, or for itself when it
// matches none. Options are never patterns: "/?" asks for the usage.
std::vector<File> filesNamed(const std::vector<kelbar::FileArgument>& operands) {
  namespace platform = kelbar::platform;
  std::vector<File> files;
  for (const kelbar::FileArgument& operand : operands) {
    if (!operand.hasWildcard(platform::pathSeparators)) {
      files.push_back({operand.text, false, std::nullopt});
      continue;
    }
    const auto matches = kelbar::expandWildcards(operand, kelbar::systemDirectories(), platform::pathSeparators);
    if (matches.empty()) files.push_back({operand.text, true, std::nullopt});
    for (const kelbar::ListedFile& match : matches) files.push_back({match.name, false, match.path});
  }
  return files;
}

Request readCommandLine(const std::vector<kelbar::FileArgument>& arguments) {
  using End = Request::End;
  if (const std::optional<std::string> quote = kelbar::misquotedArgument(arguments))
    return endingAtOnce(End::misquoted, kelbar::shownName(*quote));
  const kelbar::WalkedCommandLine line = kelbar::walkCommandLine(optionTable, arguments);
  switch (line.stop) {
    case kelbar::OptionStop::none: break;
    case kelbar::OptionStop::help: return endingAtOnce(End::usage);
    case kelbar::OptionStop::version: return endingAtOnce(End::version);
    case kelbar::OptionStop::unknownOption:
    case kelbar::OptionStop::missingValue:  // none of its options takes a value
      return endingAtOnce(End::usageError, "unknown option " + kelbar::shownName(line.stoppedAt));
  }
  const auto given = [&](OptionId id) {
    return std::ranges::any_of(line.options, [&](const kelbar::GivenOption& option) { return option.id == id; });
  };
  Request request;
  request.output = given(json) ? Output::json : given(layout) ? Output::layoutOnly : Output::report;
  request.files = filesNamed(line.operands);
  if (given(layout) && given(json)) return endingAtOnce(End::usageError, "--layout and --json do not go together");
  if (given(layout) && request.files.size() > 1) return endingAtOnce(End::usageError, "--layout takes exactly one FILE");
  if (request.files.empty()) return endingAtOnce(End::usageError);
  return request;
}

// Says what a request that ends at once asks for, or why the command line is wrong; the status.
int endAtOnce(const Request& request) {
  using End = Request::End;
  switch (request.end) {
    // Help that could not be written is a failure, as in kelbar-batch: the status says so.
    case End::usage: kelbar::writeReport(usage); return kelbar::reportFailed() ? 1 : 0;
    case End::version:
      kelbar::writeReport("kelbar-inspect " KELBAR_VERSION "\n");
      return kelbar::reportFailed() ? 1 : 0;
    case End::misquoted: kelbar::writeProblem("kelbar-inspect: " + request.problem + "\n"); return 2;
    case End::usageError:
    case End::none: break;
  }
  if (!request.problem.empty()) kelbar::writeProblem("kelbar-inspect: " + request.problem + "\n");
  kelbar::writeProblem(usage);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  kelbar::prepareInspectionProcess();
  // A run of its own, on the same vector as kelbar's (on Windows, names in any script arrive whole,
  // in UTF-8), from which the OPEN of a blank name takes the next entry as kelbar's does.
  kelbar::Run run(kelbar::systemArgumentVector(argc, argv));
  kelbar::RunGuard installed(run);
  const Request request = readCommandLine(kelbar::fileArguments(argc, argv));
  if (request.end != Request::End::none) return endAtOnce(request);

  kelbar::FileSystem& system = kelbar::systemFileSystem();
  int status = 0;
  bool first = true;
  for (const File& file : request.files) {
    if (file.unmatchedPattern)
      kelbar::writeProblem("kelbar-inspect: no file matches " + kelbar::shownName(file.name) + "\n");
    if (file.unmatchedPattern || !inspectOne(system, file.name, file.listed, request.output, first)) status = 1;
  }
  if (kelbar::reportFailed()) {
    kelbar::writeProblem("kelbar-inspect: could not write the report\n");
    return 1;
  }
  return status;
}
