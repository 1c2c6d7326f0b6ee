// kelbar-batch --to N --into DIR PATH...: converts a whole folder of weather files in one run.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "batch/batch_options.h"
#include "batch/batch_output.h"
#include "batch/batch_paths.h"
#include "batch/batch_process.h"
#include "batch/batch_report.h"
#include "batch/batch_run.h"
#include "batch/input_list.h"
#include "batch/name_list.h"
#include "batch/report_file.h"
#include "batch/system_disk.h"
#include "command_line/file_arguments.h"
#include "command_line/shown_name.h"
#include "command_line/wildcards.h"
#include "frame/platform.h"
#include "frame/process_start.h"

namespace {

using namespace kelbar;
using namespace kelbar::batch;

int usageError(const std::string& error) {
  writeError("kelbar-batch: " + shownName(error) + "\n");
  writeError(batchUsage);
  return 2;
}

// Says why the output folder cannot be had: a file stands in its place, or it could not be made.
bool noOutputFolder(BatchDisk& disk, const std::string& into, bool file, int error) {
  std::string why = file ? (disk.isLinkToNothing(into) ? "it is a link to nothing" : "it is a file, not a folder")
                         : "the output folder could not be made: " + systemReason(error);
  if (!file && notFound(error)) {
    // The first folder on the way that is missing, below the drive or share it is on.
    std::string missing = parentPath(into);
    for (std::string up = parentPath(missing); !up.empty() && up != pathRoot(up); up = parentPath(missing)) {
      int ignored = 0;
      if (disk.kindOf(up, ignored) != EntryKind::missing) break;
      missing = up;
    }
    if (!missing.empty()) why += " (" + shownName(missing) + " does not exist)";
  }
  writeError("kelbar-batch: " + shownName(into) + ": " + why + "\n");
  return false;
}

// The output folder, made when it is missing (its parent must exist), and able to take files.
bool outputFolderReady(BatchDisk& disk, const std::string& into) {
  const std::string shown = shownName(into);
  if (const int error = disk.makeFolder(into); error != 0) return noOutputFolder(disk, into, notAFolder(error), error);
  // A folder that takes no file is said once, not once for each file.
  const Temporary probe = disk.writeTemporary(into, {});
  if (probe.error != 0) {
    writeError("kelbar-batch: " + shown + ": the output folder takes no files: " + systemReason(probe.error) + "\n");
    return false;
  }
  disk.removeTemporary(probe.path);
  return true;
}

// A dry run's output folder: one there, or one the run could make (its parent is a folder); what
// only a write can tell (a folder that takes no files) is left to the run.
bool outputFolderPossible(BatchDisk& disk, const std::string& into) {
  int error = 0;
  const EntryKind kind = disk.kindOf(into, error);
  if (kind == EntryKind::folder) return true;
  if ((kind != EntryKind::missing && kind != EntryKind::unknown) || disk.isLinkToNothing(into))
    return noOutputFolder(disk, into, true, 0);
  const std::string parent = parentPath(into);
  int ignored = 0;
  if (notFound(error) && (parent.empty() || disk.kindOf(parent, ignored) == EntryKind::folder)) return true;
  return noOutputFolder(disk, into, notAFolder(error), error);
}

// What the command line asks for that would lose data: the outputs into a folder being converted,
// the report over a file being converted. Empty when there is none.
std::string harmfulTargets(BatchDisk& disk, const BatchOptions& options, const std::vector<std::string>& paths,
                           const InputList& inputs) {
  const std::optional<FileIdentity> into = disk.identityOf(options.into);
  for (const std::string& path : paths) {
    int ignored = 0;
    if (into && disk.kindOf(path, ignored) == EntryKind::folder && disk.identityOf(path) == into)
      return "--into " + options.into + " is the folder " + path + " itself: give the outputs a folder of their own";
  }
  if (!options.report) return {};
  const std::optional<FileIdentity> report = disk.identityOf(*options.report);
  if (!report) return {};
  for (const BatchInput& file : inputs.files)
    if (file.identity == report) return "--report " + *options.report + " is " + file.path + ", a file to convert";
  return {};
}

int run(int argc, char** argv) {
  // Options are never patterns; on Windows the paths' wildcards are expanded as kelbar-inspect's.
  const std::vector<FileArgument> arguments = fileArguments(argc, argv);
  if (const std::optional<std::string> quote = misquotedArgument(arguments)) {
    writeError("kelbar-batch: " + shownName(*quote) + "\n");
    return 2;  // before anything is made
  }
  ParsedCommandLine parsed = parseCommandLine(arguments);
  if (parsed.help) return writeOut(batchUsage) ? 0 : 1;
  if (parsed.version) return writeOut("kelbar-batch " KELBAR_VERSION "\n") ? 0 : 1;
  if (!parsed.options) return usageError(parsed.error);
  BatchOptions& options = *parsed.options;
  BatchDisk& disk = systemDisk();

  std::vector<std::string> paths;
  bool unmatched = false;  // a pattern that matches no file is a problem, as in kelbar-inspect
  for (const FileArgument& a : options.paths) {
    if (!a.hasWildcard(platform::pathSeparators)) {
      paths.push_back(a.text);
      continue;
    }
    const auto matches = expandWildcards(a, systemDirectories(), platform::pathSeparators);
    if (matches.empty()) writeError("kelbar-batch: no file matches " + shownName(a.text) + "\n");
    unmatched = unmatched || matches.empty();
    // By the name as listed: kelbar-batch opens every name as a file on disk, never as a device.
    for (const ListedFile& match : matches) paths.push_back(match.name);
  }
  if (options.filesFrom) {
    NameList list = readNameList(disk, *options.filesFrom, options.nulSeparated);
    if (!list.problem.empty()) {
      writeError("kelbar-batch: " + shownName(*options.filesFrom) + ": " + list.problem + "\n");
      return list.status;  // before anything is made
    }
    for (std::string& name : list.names) paths.push_back(std::move(name));
  }

  if (!(options.dryRun ? outputFolderPossible(disk, options.into) : outputFolderReady(disk, options.into))) return 1;
  const InputList inputs = collectInputs(disk, paths, options.into);
  if (const std::string harm = harmfulTargets(disk, options, paths, inputs); !harm.empty()) {
    writeError("kelbar-batch: " + shownName(harm) + "\n");
    return 2;
  }
  std::unique_ptr<ReportSink> report;
  if (options.report) {
    std::string problem;
    report = startReport(disk, *options.report, csvHeader(), problem);
    if (!report) {
      writeError("kelbar-batch: " + shownName(*options.report) + ": " + problem + "\n");
      return 1;
    }
  }
  const int status = runBatch(disk, options, inputs, report.get());
  return unmatched ? 1 : status;
}

}  // namespace

int main(int argc, char** argv) {
  prepareInspectionProcess();
  watchInterrupts();
  keepMemoryForReuse();
  endProcess(run(argc, argv));
}
