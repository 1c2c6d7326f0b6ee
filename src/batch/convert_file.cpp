// One file of a run: read whole, identified as kelbar-inspect identifies it, given kelbar's bytes
// (its run's output, or the file itself when it already is exactly that), compared with what its
// output name holds, written under a temporary name, read back and checked, and only then named.
// A dry run stops before the first write, with what it would do.
#include <cstring>
#include <thread>
#include <vector>

#include "batch/batch_paths.h"
#include "batch/file_outcome.h"
#include "batch/file_step.h"
#include "batch/system_disk.h"
#include "command_line/shown_name.h"
#include "command_line/windows_device_name.h"
#include "convert/memory_conversion.h"
#include "frame/platform.h"
#include "frame/system_errors.h"
#include "identify/checked_output.h"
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

std::string layoutNumber(int to) { return "layout " + std::to_string(to); }

FileOutcome notConverted(std::string reason, Verdict verdict) {
  FileOutcome o;
  o.kind = OutcomeKind::notConverted;
  o.reason = std::move(reason);
  o.verdict = std::move(verdict);
  return o;
}

// Byte for byte, as one memcmp: a compare of std::byte vectors is a loop over single bytes.
bool sameBytes(const Bytes& a, const Bytes& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// What an existing output is, when it is not this run's bytes: the words after "it ".
std::string whatIsThere(Bytes& there, int to, const std::string& bodies) {
  const ExactCheck c = checkExact(there, static_cast<LayoutType>(to), bodies);
  if (c.identification.wholeLayout) return c.problem;
  // kelbar-inspect's words: "not whole: it starts as ...", "matches no layout: its first bytes ..."
  const std::string said = reportReason(c.identification);
  const std::size_t colon = said.find(": ");
  if (said.starts_with("not whole") && colon != std::string::npos) return "is not whole (" + said.substr(colon + 2) + ")";
  return said;
}

}  // namespace

FileStep::FileStep(BatchDisk& disk, const std::string& path, const std::string& output, const OutputTarget& target,
                   bool listedFree)
    : disk_(disk), path_(path), target_(target), output_(output), outputPath_(joinedPath(target.into, output)),
      shownOutput_(shownName(outputPath_)), listedFree_(listedFree) {}

FileStep::~FileStep() {
  if (!temporary_.empty()) disk_.removeTemporary(temporary_);
}

StepState FileStep::start() {
  FileBytes input = disk_.readInput(path_, wholeFileLimit);
  // Its bytes may mix two states of the file: they are not used.
  if (input.beingWritten || (input.changed && input.error == 0)) return StepState::again;
  if (auto refused = unreadable(input)) {
    outcome_ = std::move(refused);
    return StepState::done;
  }
  const bool recent = input.recent;
  if (recent) {
    // What tells this reading from a later one; the bytes themselves go into the output.
    read_ = contentDigest(input.bytes);
    readIdentity_ = input.identity;
    readModified_ = input.modifiedAt;
    readChanged_ = input.changedAt;
  }
  decided_ = decide(std::move(input));
  // A full disk is said at once, so that no further file is started; nothing was written.
  if (recent && !decided_->stopsRun) return StepState::settling;
  return finish();
}

StepState FileStep::settle() {
  // The same bytes can come back when a program rewrites the file again and again, the moment
  // between the readings a whole number of its rewrites: its times then differ, a tick apart.
  const FileBytes again = disk_.readInput(path_, wholeFileLimit);
  const bool same = !again.beingWritten && !again.changed && again.error == 0 && !again.tooLarge &&
                    !again.silentPipe && again.identity == readIdentity_ && again.modifiedAt == readModified_ &&
                    again.changedAt == readChanged_ && contentDigest(again.bytes) == read_;
  if (!same) {
    if (!temporary_.empty()) disk_.removeTemporary(temporary_);
    temporary_.clear();
    return StepState::again;
  }
  return finish();
}

// The output named, when one was written: the end that was decided, unless the naming fails.
StepState FileStep::finish() {
  if (!temporary_.empty()) {
    if (std::optional<FileOutcome> unnamed = nameOutput()) decided_ = std::move(unnamed);
  }
  outcome_ = std::move(decided_);
  return StepState::done;
}

// Everything but the naming of the output: what the step ends with, once the input holds still.
FileOutcome FileStep::decide(FileBytes input) {
  const std::uint64_t size = input.bytes.size();
  const std::optional<FileIdentity> inputIdentity = input.identity;
  inputIdentity_ = input.identity;
  const CheckedOutput step =
      checkedOutput(std::move(input.bytes), static_cast<LayoutType>(target_.to), {.convert = target_.convert});
  const Identification& id = step.input;
  const std::string& bodies = step.bodies;
  if (id.wholeLayout || (id.leadMatch && id.failedRecord > 1)) o_.header = headerTexts(id.firstRecord);
  if (id.wholeLayout) o_.inputLayout = static_cast<int>(*id.wholeLayout);
  verdict_ = inputVerdict(id, target_.to, size, target_.dryRun ? "it would be copied unchanged." : "copied unchanged.");
  if (!id.wholeLayout) {
    FileOutcome refused = notConverted(reportReason(id), verdict_);
    refused.header = o_.header;
    return refused;
  }
  o_.outputShown = outputPath_;
  // Written all the same, with the right bytes, wherever the run is: the folder is for QEB-2,
  // which runs on Windows, and cmd and QEB-2 open such a name as the device.
  if (windowsDeviceName(output_))
    o_.deviceNameNote = shownOutput_ + ": Windows takes this name for a device: rename it before use";

  // Only kelbar's bytes for these records are written: the input itself, or the converter's output checked.
  if (!step.offered()) {
    const FailureWords words = batchStepFailure(step);
    return failed(words.what, words.next);
  }
  const Bytes& expected = step.output;
  const bool copy = step.end == StepEnd::copiedExact;
  if (auto done = existingOutput(expected, bodies, inputIdentity)) return *done;
  if (target_.dryRun) return planned(copy, step.notExact);
  if (auto unwritten = writeOutput(expected)) return *unwritten;
  return finished(copy, step.notExact);
}

// A failure said once: "not converted: WHAT" on standard error; in the report "WHAT" as a
// sentence, then what the user can do.
FileOutcome FileStep::failed(const std::string& what, std::string_view next, int error) {
  return failedWith(what, withCapital(what) + std::string(next), error);
}

FileOutcome FileStep::outputFailed(const std::string& what, std::string_view next, int error) {
  const std::string reason = shownOutput_ + what;
  return failedWith(reason, reason + std::string(next), error);
}

FileOutcome FileStep::failedWith(const std::string& reason, const std::string& sentence, int error) {
  FileOutcome f = notConverted("not converted: " + reason, failedVerdict(verdict_, target_.to, sentence));
  f.header = o_.header;
  f.inputLayout = o_.inputLayout;
  f.outputShown = o_.outputShown;
  f.stopsRun = diskFull(error);
  return f;
}

FileOutcome FileStep::inTheWay(const std::string& what) {
  return outputFailed(" is in the way: it " + what,
                      ". It was left as it is: move it away, then run the same command again.");
}

std::optional<FileOutcome> FileStep::unreadable(const FileBytes& input) {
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
  return std::nullopt;
}

// An output name that exists is never replaced: done when it holds this run's bytes exactly.
std::optional<FileOutcome> FileStep::existingOutput(const Bytes& expected, const std::string& bodies,
                                                    const std::optional<FileIdentity>& inputIdentity) {
  if (listedFree_ && !target_.dryRun) return std::nullopt;
  return outputThere(expected, bodies, inputIdentity);
}

std::optional<FileOutcome> FileStep::outputThere(const Bytes& expected, const std::string& bodies,
                                                 const std::optional<FileIdentity>& inputIdentity) {
  FileBytes there = disk_.readWholeFile(outputPath_, wholeFileLimit);
  // A link to nothing reaches no file, but takes the name all the same.
  if (there.error != 0 && notFound(there.error) && disk_.isLinkToNothing(outputPath_))
    return inTheWay("is a link to nothing");
  // A file where a folder of the path goes is met, with its real reason, when the folder is made.
  if (there.error != 0 && (notFound(there.error) || notAFolder(there.error))) return std::nullopt;
  if (there.identity && inputIdentity && *there.identity == *inputIdentity)
    return outputFailed(" is the input itself", ": convert it into another folder.");
  if (there.isFolder) return inTheWay("is a folder");
  if (!there.notAFile.empty()) return inTheWay("is " + there.notAFile);
  if (there.error != 0)
    return inTheWay("could not be read: " + systemReason(there.error));
  if (there.tooLarge) return inTheWay("is larger than any weather file");
  if (sameBytes(there.bytes, expected)) return alreadyThere();
  return inTheWay(whatIsThere(there.bytes, target_.to, bodies));
}

FileOutcome FileStep::alreadyThere() {
  FileOutcome o = o_;
  o.kind = OutcomeKind::alreadyThere;
  o.verdict = makeVerdict(VerdictState::alreadyThere, target_.to,
                          "Already there: " + shownOutput_ + " holds this file in " + layoutNumber(target_.to) +
                              ", byte for byte as this run would write it; left as it is.",
                          verdict_.from);
  return o;
}

// Written under a temporary name, read back and compared; named by nameOutput.
std::optional<FileOutcome> FileStep::writeOutput(const Bytes& expected) {
  const std::string below = folderAndName(output_).first;
  const std::string folder = below.empty() ? target_.into : joinedPath(target_.into, below);
  if (const int error = makeFolders(below); error != 0) return *folderFailure_;
  const Temporary written = disk_.writeTemporary(folder, expected);
  if (written.error != 0)
    return outputFailed(" could not be written: " + systemReason(written.error), ".", written.error);

  const ReadBack back = disk_.readBack(written.path, expected, wholeFileLimit);
  std::string problem;
  if (back.error != 0 || back.grew)
    problem = back.error != 0 ? "it could not be read back: " + systemReason(back.error) : "it grew on the disk";
  else if (!back.same)
    problem = "the bytes read back differ from those written";
  // Byte for byte the bytes checked as kelbar's (the converter's output checked above, or the input
  // found to be exactly them), so they are those too: no identification of them again.
  if (!problem.empty()) {
    disk_.removeTemporary(written.path);
    return failed("the output failed its check (" + problem + ")", ", so it was removed. Please report this file.");
  }
  temporary_ = written.path;
  return std::nullopt;
}

// The checked temporary renamed to the output name; what ends the step instead when it cannot be.
std::optional<FileOutcome> FileStep::nameOutput() {
  const std::string temporary = std::move(temporary_);
  temporary_.clear();
  const int error = disk_.renameWithoutReplacing(temporary, outputPath_);
  if (error == 0) return std::nullopt;
  if (!existsError(error)) {
    disk_.removeTemporary(temporary);
    return outputFailed(" could not be named: " + systemReason(error), ".", error);
  }
  // Another run (or program) took the name meanwhile: done when it wrote these very bytes.
  FileBytes ours = disk_.readTemporary(temporary, wholeFileLimit);
  disk_.removeTemporary(temporary);
  if (listedFree_ && ours.error == 0 && !ours.tooLarge) {
    // Not looked at before the write, as the folder's listing did not have it (or had it by a name
    // that differs, where the file system takes two names for one): judged now as an output found
    // there before. The bytes checked as kelbar's have the input's record bodies.
    std::string bodies;
    identifyBytes(ours.bytes, &bodies);
    if (auto there = outputThere(ours.bytes, bodies, inputIdentity_)) return there;
  }
  const FileBytes now = disk_.readWholeFile(outputPath_, wholeFileLimit);
  if (ours.error == 0 && !ours.tooLarge && now.error == 0 && !now.tooLarge && sameBytes(now.bytes, ours.bytes))
    return alreadyThere();
  return outputFailed(" appeared while it was converted", ": it was left as it is.");
}

// Each folder on the way to the output, below the output folder, from the top down.
int FileStep::makeFolders(const std::string& below) {
  for (std::size_t end = 0; !below.empty() && end != std::string::npos;) {
    end = below.find(platform::pathSeparators[0], end + 1);
    const std::string folder = joinedPath(target_.into, below.substr(0, end));
    if (const int error = disk_.makeFolder(folder); error != 0) {
      folderFailure_ = notAFolder(error) ? folderIsAFile(folder) : folderNotMade(folder, error);
      return error;
    }
  }
  return 0;
}

FileOutcome FileStep::folderNotMade(const std::string& folder, int error) {
  return failed("its folder " + shownName(folder) + " could not be made: " + systemReason(error), ".", error);
}

FileOutcome FileStep::folderIsAFile(const std::string& folder) {
  return failed("its folder " + shownName(folder) + " is a file, not a folder", ": move it away.");
}

// What the run would do, once the folders on the way are seen to be folders or missing (the run
// would make those); what only a write can tell (a full disk, a folder that may not be written) is not.
// A folder that cannot be seen (one on the way may not be entered) is said as the run would say it,
// which could not make it.
FileOutcome FileStep::planned(bool copy, const std::string& notExact) {
  const std::string below = folderAndName(output_).first;
  for (std::size_t end = 0; !below.empty() && end != std::string::npos;) {
    end = below.find(platform::pathSeparators[0], end + 1);
    const std::string folder = joinedPath(target_.into, below.substr(0, end));
    int error = 0;
    const EntryKind kind = disk_.kindOf(folder, error);
    if (kind == EntryKind::missing) break;  // and so is every folder below it
    if (kind == EntryKind::unknown) return folderNotMade(folder, error);
    if (kind != EntryKind::folder) return folderIsAFile(folder);
  }
  FileOutcome o = o_;
  o.kind = copy ? OutcomeKind::wouldCopy : OutcomeKind::wouldConvert;
  o.verdict = verdict_;  // "ready to convert", or "already in layout N: it would be copied unchanged"
  if (!copy && !notExact.empty())
    o.verdict = readyAgainVerdict(target_.to, notExact);
  return o;
}

FileOutcome FileStep::finished(bool copy, const std::string& notExact) {
  FileOutcome o = o_;
  o.kind = copy ? OutcomeKind::copied : OutcomeKind::converted;
  if (copy)
    o.verdict = verdict_;
  else if (!notExact.empty())
    o.verdict = rewrittenVerdict(target_.to, shownOutput_, notExact);
  else
    o.verdict = convertedVerdict(verdict_, target_.to, shownOutput_);
  return o;
}

FileOutcome keptChangingOutcome(int to) {
  return notConverted("being written by another program: not converted, run again when it is done",
                      makeVerdict(VerdictState::failed, to,
                                  "It is being written by another program, so it was not converted. Run the same "
                                  "command again once that program is done with it."));
}

FileOutcome convertFile(BatchDisk& disk, const std::string& path, const std::string& output, const OutputTarget& target) {
  for (unsigned attempt = 1;; ++attempt) {
    FileStep step(disk, path, output, target);
    StepState state = step.start();
    if (state == StepState::settling) {
      std::this_thread::sleep_for(settleTime);
      state = step.settle();
    }
    if (state == StepState::done) return step.outcome();
    if (attempt == fileAttempts) return keptChangingOutcome(target.to);
    std::this_thread::sleep_for(settleTime);
  }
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
