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
#include "command_line/windows_device_name.h"
#include "convert/memory_conversion.h"
#include "frame/platform.h"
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

FileOutcome notConverted(StopCheck check, int to) {
  FileOutcome o;
  o.kind = OutcomeKind::notConverted;
  o.stop = check;
  o.to = to;
  return o;
}

// Byte for byte, as one memcmp: a compare of std::byte vectors is a loop over single bytes.
bool sameBytes(const Bytes& a, const Bytes& b) {
  return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// What holds the output name, as the disk saw it.
Obstacle holding(Obstacle::What what, std::string notAFile = {}) {
  Obstacle o;
  o.what = what;
  o.notAFile = std::move(notAFile);
  return o;
}

// An existing output that is not this run's bytes: what identification finds of it, and how it
// differs from kelbar's bytes.
Obstacle otherBytes(Bytes& there, int to, const std::string& bodies) {
  const ExactCheck c = checkExact(there, static_cast<LayoutType>(to), bodies);
  Obstacle o = holding(Obstacle::What::otherBytes);
  o.found = findingsOf(c.identification, there.size());
  o.difference = c.problem;
  return o;
}

}  // namespace

FileStep::FileStep(BatchDisk& disk, const std::string& path, const std::string& output, const OutputTarget& target,
                   bool listedFree)
    : disk_(disk), path_(path), target_(target), output_(output), outputPath_(joinedPath(target.into, output)),
      listedFree_(listedFree) {
  o_.to = target.to;
  o_.dryRun = target.dryRun;
}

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
  o_.input = findingsOf(step.input, size);
  if (!step.input.wholeLayout) return stoppedBy(StopCheck::notWhole);
  o_.outputShown = outputPath_;
  // Written all the same, with the right bytes, wherever the run is; the words say why it is named.
  o_.deviceName = windowsDeviceName(output_);
  o_.step = stepFactsOf(step);

  // Only kelbar's bytes for these records are written: the input itself, or the converter's output checked.
  if (!step.offered()) return stoppedBy(StopCheck::stepFailed);
  const Bytes& expected = step.output;
  const bool copy = step.end == StepEnd::copiedExact;
  if (auto done = existingOutput(expected, step.bodies, inputIdentity)) return *done;
  if (target_.dryRun) return planned(copy);
  if (auto unwritten = writeOutput(expected)) return *unwritten;
  return finished(copy);
}

FileOutcome FileStep::stoppedBy(StopCheck check) const {
  FileOutcome f = o_;
  f.kind = OutcomeKind::notConverted;
  f.stop = check;
  return f;
}

FileOutcome FileStep::stoppedBy(StopCheck check, int error) const {
  FileOutcome f = stoppedBy(check);
  f.error = error;
  f.errorText = systemReason(error);
  return f;
}

FileOutcome FileStep::writeFailed(StopCheck check, int error) const {
  FileOutcome f = stoppedBy(check, error);
  f.stopsRun = diskFull(error);
  return f;
}

FileOutcome FileStep::inTheWay(Obstacle obstacle, int error) const {
  FileOutcome f = error != 0 ? stoppedBy(StopCheck::inTheWay, error) : stoppedBy(StopCheck::inTheWay);
  f.obstacle = std::move(obstacle);
  return f;
}

std::optional<FileOutcome> FileStep::unreadable(const FileBytes& input) {
  if (input.tooLarge) return stoppedBy(StopCheck::inputTooLarge);
  if (input.silentPipe) return stoppedBy(StopCheck::silentPipe);
  if (input.isFolder) return stoppedBy(StopCheck::inputIsFolder);
  if (input.error != 0) {
    FileOutcome f = stoppedBy(StopCheck::inputUnreadable, input.error);
    f.openFailed = input.openFailed;
    return f;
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
    return inTheWay(holding(Obstacle::What::linkToNothing));
  // A file where a folder of the path goes is met, with its real reason, when the folder is made.
  if (there.error != 0 && (notFound(there.error) || notAFolder(there.error))) return std::nullopt;
  if (there.identity && inputIdentity && *there.identity == *inputIdentity)
    return stoppedBy(StopCheck::outputIsInput);
  if (there.isFolder) return inTheWay(holding(Obstacle::What::folder));
  if (!there.notAFile.empty()) return inTheWay(holding(Obstacle::What::notAFile, there.notAFile));
  if (there.error != 0) return inTheWay(holding(Obstacle::What::unreadable), there.error);
  if (there.tooLarge) return inTheWay(holding(Obstacle::What::tooLarge));
  if (sameBytes(there.bytes, expected)) return alreadyThere();
  return inTheWay(otherBytes(there.bytes, target_.to, bodies));
}

FileOutcome FileStep::alreadyThere() {
  FileOutcome o = o_;
  o.kind = OutcomeKind::alreadyThere;
  return o;
}

// Written under a temporary name, read back and compared; named by nameOutput.
std::optional<FileOutcome> FileStep::writeOutput(const Bytes& expected) {
  const std::string below = folderAndName(output_).first;
  const std::string folder = below.empty() ? target_.into : joinedPath(target_.into, below);
  if (const int error = makeFolders(below); error != 0) return *folderFailure_;
  const Temporary written = disk_.writeTemporary(folder, expected);
  if (written.error != 0)
    return writeFailed(StopCheck::notWritten, written.error);

  const ReadBack back = disk_.readBack(written.path, expected, wholeFileLimit);
  // Byte for byte the bytes checked as kelbar's (the converter's output checked above, or the input
  // found to be exactly them), so they are those too: no identification of them again.
  if (back.error != 0 || back.grew || !back.same) {
    disk_.removeTemporary(written.path);
    FileOutcome f =
        back.error != 0 ? stoppedBy(StopCheck::readBackFailed, back.error) : stoppedBy(StopCheck::readBackFailed);
    f.readBack = back.error != 0 ? ReadBackFault::unreadable : back.grew ? ReadBackFault::grew : ReadBackFault::differs;
    return f;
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
    return writeFailed(StopCheck::notNamed, error);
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
  return stoppedBy(StopCheck::appeared);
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
  FileOutcome f = writeFailed(StopCheck::folderNotMade, error);
  f.folder = folder;
  return f;
}

FileOutcome FileStep::folderIsAFile(const std::string& folder) {
  FileOutcome f = stoppedBy(StopCheck::folderIsAFile);
  f.folder = folder;
  return f;
}

// What the run would do, once the folders on the way are seen to be folders or missing (the run
// would make those); what only a write can tell (a full disk, a folder that may not be written) is not.
// A folder that cannot be seen (one on the way may not be entered) is said as the run would say it,
// which could not make it.
FileOutcome FileStep::planned(bool copy) {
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
  return o;
}

FileOutcome FileStep::finished(bool copy) {
  FileOutcome o = o_;
  o.kind = copy ? OutcomeKind::copied : OutcomeKind::converted;
  return o;
}

FileOutcome keptChangingOutcome(int to) { return notConverted(StopCheck::keptChanging, to); }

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
  FileOutcome o = notConverted(StopCheck::clash, 0);
  o.outputShown = output;
  o.otherInput = otherInput;
  return o;
}

FileOutcome notStartedOutcome() { return FileOutcome{}; }

}  // namespace kelbar::batch
