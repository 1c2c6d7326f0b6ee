// One file of a run: read whole, identified as kelbar-inspect identifies it, given kelbar's bytes
// (its run's output, or the file itself when it already is exactly that), compared with what its
// output name holds, written under a temporary name, read back and checked, and only then named.
// A dry run stops before the first write, with what it would do.
#include <vector>

#include "batch/batch_paths.h"
#include "batch/file_outcome.h"
#include "batch/system_disk.h"
#include "command_line/shown_name.h"
#include "command_line/windows_device_name.h"
#include "convert/memory_conversion.h"
#include "frame/platform.h"
#include "frame/system_errors.h"
#include "identify/output_check.h"
#include "identify/whole_file_limit.h"

namespace kelbar::batch {
namespace {

using Bytes = std::vector<std::byte>;

// The folder part of an output name below the output folder, and its last component.
std::pair<std::string, std::string> folderAndName(const std::string& output) {
  const std::size_t at = output.find_last_of(platform::pathSeparators[0]);
  if (at == std::string::npos) return {"", output};
  return {output.substr(0, at), output.substr(at + 1)};
}

// The first line of kelbar-inspect's report on a file that is not whole, without the name.
std::string inspectReason(const Identification& in) {
  std::string line = identificationReport("", in);
  if (line.starts_with(": ")) line.erase(0, 2);
  if (line.ends_with('\n')) line.pop_back();
  return line;
}

std::string layoutNumber(int to) { return "layout " + std::to_string(to); }

FileOutcome notConverted(std::string reason, Verdict verdict) {
  FileOutcome o;
  o.kind = OutcomeKind::notConverted;
  o.reason = std::move(reason);
  o.verdict = std::move(verdict);
  return o;
}

// kelbar's bytes for the input: the file itself when it is exactly them, otherwise its run's output.
struct KelbarBytes {
  Bytes bytes;
  bool copy = false;     // the bytes are the input itself, to be copied unchanged
  std::string notExact;  // why a file in the layout was written again
  std::string failure;   // why there are none
  std::string kelbarSaid;
};

KelbarBytes kelbarBytes(Bytes input, const Identification& in, const std::string& bodies, const OutputTarget& t) {
  KelbarBytes k;
  const LayoutType target = static_cast<LayoutType>(t.to);
  if (*in.wholeLayout == target) {
    k.notExact = differenceFromExact(in, bodies, input.size(), target, bodies);
    if (k.notExact.empty()) {
      k.bytes = std::move(input);
      k.copy = true;
      return k;
    }
  }
  MemoryConversion run = t.convert(std::move(input), *in.wholeLayout, target);
  if (run.status != 0 || !run.outputCreated) {
    k.failure = "the conversion ended with status " + std::to_string(run.status);
    k.kelbarSaid = run.report.empty() ? run.console : run.report;
    return k;
  }
  k.bytes = std::move(run.output);
  return k;
}

// What an existing output is, when it is not this run's bytes: the words after "it ".
std::string whatIsThere(Bytes& there, int to, const std::string& bodies) {
  const ExactCheck c = checkExact(there, static_cast<LayoutType>(to), bodies);
  if (c.identification.wholeLayout) return c.problem;
  // kelbar-inspect's words: "not whole: it starts as ...", "matches no layout: its first bytes ..."
  const std::string said = inspectReason(c.identification);
  const std::size_t colon = said.find(": ");
  if (said.starts_with("not whole") && colon != std::string::npos) return "is not whole (" + said.substr(colon + 2) + ")";
  return said;
}

class FileStep {
 public:
  FileStep(BatchDisk& disk, const std::string& path, const std::string& output, const OutputTarget& target)
      : disk_(disk), path_(path), target_(target), output_(output), outputPath_(joinedPath(target.into, output)),
        shownOutput_(shownName(outputPath_)) {}

  FileOutcome run() {
    FileBytes input = disk_.readWholeFile(path_, wholeFileLimit);
    if (auto refused = unreadable(input)) return *refused;
    const std::uint64_t size = input.bytes.size();
    const std::optional<FileIdentity> inputIdentity = input.identity;
    std::string bodies;
    const Identification id = identifyBytes(input.bytes, &bodies);
    if (id.wholeLayout || (id.leadMatch && id.failedRecord > 1)) o_.header = headerTexts(id.firstRecord);
    if (id.wholeLayout) o_.inputLayout = static_cast<int>(*id.wholeLayout);
    verdict_ = inputVerdict(id, target_.to, size, target_.dryRun ? "it would be copied unchanged." : "copied unchanged.");
    if (!id.wholeLayout) {
      FileOutcome refused = notConverted(inspectReason(id), verdict_);
      refused.header = o_.header;
      return refused;
    }
    o_.outputShown = outputPath_;
    // Written all the same, with the right bytes, wherever the run is: the folder is for QEB-2,
    // which runs on Windows, and cmd and QEB-2 open such a name as the device.
    if (windowsDeviceName(output_))
      o_.deviceNameNote = shownOutput_ + ": Windows takes this name for a device: rename it before use";

    KelbarBytes expected = kelbarBytes(std::move(input.bytes), id, bodies, target_);
    if (!expected.failure.empty()) return failed(expected.failure, ". kelbar printed: " + expected.kelbarSaid);
    // The converter's output is kelbar's bytes for these records, or nothing is written.
    if (!expected.copy) {
      const ExactCheck check = checkExact(expected.bytes, static_cast<LayoutType>(target_.to), bodies);
      if (!check.exact())
        return failed("the output failed its check (it " + check.problem + ")", ". Please report this file.");
    }
    if (auto done = existingOutput(expected.bytes, bodies, inputIdentity)) return *done;
    if (target_.dryRun) return planned(expected);
    if (auto unwritten = writeOutput(expected.bytes, bodies)) return *unwritten;
    return finished(expected);
  }

 private:
  // A failure said once: "not converted: WHAT" on standard error; in the report "WHAT" as a
  // sentence, then what the user can do.
  FileOutcome failed(const std::string& what, std::string_view next, int error = 0) {
    FileOutcome f = notConverted("not converted: " + what,
                                 failedVerdict(verdict_, target_.to, withCapital(what) + std::string(next)));
    f.header = o_.header;
    f.inputLayout = o_.inputLayout;
    f.outputShown = o_.outputShown;
    f.stopsRun = diskFull(error);
    return f;
  }

  FileOutcome inTheWay(const std::string& what) {
    return failed(shownOutput_ + " is in the way: it " + what,
                  ". It was left as it is: move it away, then run the same command again.");
  }

  std::optional<FileOutcome> unreadable(const FileBytes& input) {
    const int to = target_.to;
    if (input.tooLarge)
      return notConverted("larger than 16 MiB, more than any weather file", tooLargeVerdict(wholeFileLimit + 1));
    if (input.silentPipe)
      return notConverted("a named pipe through which nothing came for a second",
                          makeVerdict(VerdictState::unreadable, to,
                                      "It is a named pipe through which nothing came for a second. Write the file "
                                      "into it first, or name the file itself."));
    if (input.isFolder)
      return notConverted("it is a folder, not a file",
                          makeVerdict(VerdictState::unreadable, to, "It is a folder, not a file (it became one during the run)."));
    if (input.error != 0) {
      // In kelbar-inspect's words: why the file did not open, or why a read failed.
      const std::string reason(errorMessage(input.openFailed ? openFailureCondition(input.error)
                                                             : readFailureCondition(input.error)));
      return notConverted(reason, makeVerdict(VerdictState::unreadable, to, "It could not be read: " + reason + "."));
    }
    if (input.changed)
      return notConverted("not converted: it was changed by another program while it was read",
                          makeVerdict(VerdictState::failed, to,
                                      "It was changed by another program while it was read, so it was not converted. "
                                      "Run the same command again once that program is done with it."));
    return std::nullopt;
  }

  // An output name that exists is never replaced: done when it holds this run's bytes exactly.
  std::optional<FileOutcome> existingOutput(const Bytes& expected, const std::string& bodies,
                                            const std::optional<FileIdentity>& inputIdentity) {
    FileBytes there = disk_.readWholeFile(outputPath_, wholeFileLimit);
    // A link to nothing reaches no file, but takes the name all the same.
    if (there.error != 0 && notFound(there.error) && disk_.isLinkToNothing(outputPath_))
      return inTheWay("is a link to nothing");
    // A file where a folder of the path goes is met, with its real reason, when the folder is made.
    if (there.error != 0 && (notFound(there.error) || notAFolder(there.error))) return std::nullopt;
    if (there.identity && inputIdentity && *there.identity == *inputIdentity)
      return failed(shownOutput_ + " is the input itself", ": convert it into another folder.");
    if (there.isFolder) return inTheWay("is a folder");
    if (there.error != 0)
      return inTheWay("could not be read: " + systemReason(there.error));
    if (there.tooLarge) return inTheWay("is larger than any weather file");
    if (there.bytes == expected) return alreadyThere();
    return inTheWay(whatIsThere(there.bytes, target_.to, bodies));
  }

  FileOutcome alreadyThere() {
    FileOutcome o = o_;
    o.kind = OutcomeKind::alreadyThere;
    o.verdict = makeVerdict(VerdictState::alreadyThere, target_.to,
                            "Already there: " + shownOutput_ + " holds this file in " + layoutNumber(target_.to) +
                                ", byte for byte as this run would write it; left as it is.",
                            verdict_.from);
    return o;
  }

  // Written under a temporary name, read back and compared, then renamed to the output name.
  std::optional<FileOutcome> writeOutput(const Bytes& expected, const std::string& bodies) {
    const std::string below = folderAndName(output_).first;
    const std::string folder = below.empty() ? target_.into : joinedPath(target_.into, below);
    if (const int error = makeFolders(below); error != 0) return *folderFailure_;
    const Temporary written = disk_.writeTemporary(folder, expected);
    if (written.error != 0)
      return failed(shownOutput_ + " could not be written: " + systemReason(written.error), ".", written.error);

    FileBytes back = disk_.readWholeFile(written.path, wholeFileLimit);
    std::string problem;
    if (back.error != 0 || back.tooLarge)
      problem = back.error != 0 ? "it could not be read back: " + systemReason(back.error) : "it grew on the disk";
    else if (back.bytes != expected)
      problem = "the bytes read back differ from those written";
    else if (const ExactCheck c = checkExact(back.bytes, static_cast<LayoutType>(target_.to), bodies); !c.exact())
      problem = "it " + c.problem;
    if (!problem.empty()) {
      disk_.removeTemporary(written.path);
      return failed("the output failed its check (" + problem + ")", ", so it was removed. Please report this file.");
    }

    if (const int error = disk_.renameWithoutReplacing(written.path, outputPath_); error != 0) {
      disk_.removeTemporary(written.path);
      if (!existsError(error)) return failed(shownOutput_ + " could not be named: " + systemReason(error), ".", error);
      // Another run (or program) took the name meanwhile: done when it wrote these very bytes.
      FileBytes now = disk_.readWholeFile(outputPath_, wholeFileLimit);
      if (now.error == 0 && !now.tooLarge && now.bytes == expected) return alreadyThere();
      return failed(shownOutput_ + " appeared while it was converted", ": it was left as it is.");
    }
    return std::nullopt;
  }

  // Each folder on the way to the output, below the output folder, from the top down.
  int makeFolders(const std::string& below) {
    for (std::size_t end = 0; !below.empty() && end != std::string::npos;) {
      end = below.find(platform::pathSeparators[0], end + 1);
      const std::string folder = joinedPath(target_.into, below.substr(0, end));
      if (const int error = disk_.makeFolder(folder); error != 0) {
        folderFailure_ = notAFolder(error) ? folderIsAFile(folder)
                                           : failed("its folder " + shownName(folder) + " could not be made: " +
                                                        systemReason(error),
                                                    ".", error);
        return error;
      }
    }
    return 0;
  }

  FileOutcome folderIsAFile(const std::string& folder) {
    return failed("its folder " + shownName(folder) + " is a file, not a folder", ": move it away.");
  }

  // What the run would do, once the folders on the way are seen to be folders or missing (the run
  // would make those); what only a write can tell (a full disk, a folder that may not be written) is not.
  FileOutcome planned(const KelbarBytes& expected) {
    const std::string below = folderAndName(output_).first;
    for (std::size_t end = 0; !below.empty() && end != std::string::npos;) {
      end = below.find(platform::pathSeparators[0], end + 1);
      const std::string folder = joinedPath(target_.into, below.substr(0, end));
      int error = 0;
      const EntryKind kind = disk_.kindOf(folder, error);
      if (kind == EntryKind::missing) break;  // and so is every folder below it
      if (kind != EntryKind::folder) return folderIsAFile(folder);
    }
    FileOutcome o = o_;
    o.kind = expected.copy ? OutcomeKind::wouldCopy : OutcomeKind::wouldConvert;
    o.verdict = verdict_;  // "ready to convert", or "already in layout N: it would be copied unchanged"
    if (!expected.copy && !expected.notExact.empty())
      o.verdict = makeVerdict(VerdictState::ready, target_.to,
                              "It is in " + layoutNumber(target_.to) + " but " + expected.notExact + ": ready to convert.",
                              static_cast<LayoutType>(target_.to));
    return o;
  }

  FileOutcome finished(const KelbarBytes& expected) {
    FileOutcome o = o_;
    o.kind = expected.copy ? OutcomeKind::copied : OutcomeKind::converted;
    if (expected.copy)
      o.verdict = verdict_;
    else if (!expected.notExact.empty())
      o.verdict = rewrittenVerdict(target_.to, shownOutput_, expected.notExact);
    else
      o.verdict = convertedVerdict(verdict_, target_.to, shownOutput_);
    return o;
  }

  BatchDisk& disk_;
  const std::string& path_;
  const OutputTarget& target_;
  const std::string& output_;
  const std::string outputPath_;
  const std::string shownOutput_;
  Verdict verdict_;
  FileOutcome o_;  // what is known so far: header, input layout, output name
  std::optional<FileOutcome> folderFailure_;
};

}  // namespace

FileOutcome convertFile(BatchDisk& disk, const std::string& path, const std::string& output, const OutputTarget& target) {
  return FileStep(disk, path, output, target).run();
}

FileOutcome clashOutcome(const std::string& output, const std::string& otherInput) {
  FileOutcome o = notConverted("not converted: its output " + shownName(output) + " is that of " + shownName(otherInput),
                               {});
  o.verdict = makeVerdict(VerdictState::failed, 0,
                          "Its output name " + shownName(output) + " is also that of " + shownName(otherInput) +
                              ", which came first. Convert it into another folder.");
  o.outputShown = output;
  return o;
}

FileOutcome notStartedOutcome() {
  FileOutcome o;
  o.kind = OutcomeKind::notStarted;
  o.verdict = makeVerdict(VerdictState::failed, 0,
                          "Not started: the disk was full. Make room, then run the same command again.");
  return o;
}

}  // namespace kelbar::batch
