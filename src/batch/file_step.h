// One file of a run, in up to two parts. start() reads the file, identifies it, gives it kelbar's
// bytes, looks at its output name and writes the output as a temporary file, checked. An input
// whose times are too recent to show that no program still writes it waits there, its output held
// by this run as that temporary file (on Linux one of no name, held by its descriptor alone):
// settle(), a moment later, reads it again and names the output only when the file holds the same
// bytes with the same times. A file that changed meanwhile, or that another program holds open for
// writing, is started again, a few times at most; then it is one that keeps changing.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "batch/batch_disk.h"
#include "batch/content_digest.h"
#include "batch/file_outcome.h"

namespace kelbar::batch {

enum class StepState {
  done,      // outcome() is what became of the file
  settling,  // settle() once settleTime has passed since start()
  again,     // the file is being written: a new step, once settleTime has passed
};

// Longer than any clock tick a file system stamps times with, and short enough that a program
// writing a file, record by record, writes a record meanwhile.
inline constexpr std::chrono::milliseconds settleTime{20};
// Starts of one file before it is taken to be one that keeps changing.
inline constexpr unsigned fileAttempts = 5;

class FileStep {
 public:
  // listedFree: the output folder's listing, made by this run before the step, has no file of the
  // output's name, so that none is looked for before the output is written; one that takes the name
  // after the listing is met by the naming, which never replaces it, and judged then.
  FileStep(BatchDisk& disk, const std::string& path, const std::string& output, const OutputTarget& target,
           bool listedFree = false);
  FileStep(const FileStep&) = delete;
  FileStep& operator=(const FileStep&) = delete;
  // A step ended before it is done leaves nothing: its temporary file is removed.
  ~FileStep();

  StepState start();
  StepState settle();
  const FileOutcome& outcome() const { return *outcome_; }

 private:
  FileOutcome decide(FileBytes input);
  // Not converted for what failed, said as the reason and, capitalised, to begin the verdict's sentence.
  FileOutcome failed(const std::string& what, std::string_view next, int error = 0);
  // The same for what befell the output, whose name begins both, as it is.
  FileOutcome outputFailed(const std::string& what, std::string_view next, int error = 0);
  FileOutcome failedWith(const std::string& reason, const std::string& sentence, int error);
  FileOutcome inTheWay(const std::string& what);
  std::optional<FileOutcome> unreadable(const FileBytes& input);
  std::optional<FileOutcome> existingOutput(const std::vector<std::byte>& expected, const std::string& bodies,
                                            const std::optional<FileIdentity>& inputIdentity);
  std::optional<FileOutcome> outputThere(const std::vector<std::byte>& expected, const std::string& bodies,
                                         const std::optional<FileIdentity>& inputIdentity);
  FileOutcome alreadyThere();
  std::optional<FileOutcome> writeOutput(const std::vector<std::byte>& expected);
  std::optional<FileOutcome> nameOutput();
  int makeFolders(const std::string& below);
  FileOutcome folderIsAFile(const std::string& folder);
  FileOutcome folderNotMade(const std::string& folder, int error);
  FileOutcome planned(bool copy, const std::string& notExact);
  FileOutcome finished(bool copy, const std::string& notExact);
  StepState finish();

  BatchDisk& disk_;
  const std::string& path_;
  const OutputTarget& target_;
  const std::string& output_;
  const std::string outputPath_;
  const std::string shownOutput_;
  const bool listedFree_;
  std::optional<FileIdentity> inputIdentity_;
  Verdict verdict_;
  FileOutcome o_;  // what is known so far: header, input layout, output name
  std::optional<FileOutcome> folderFailure_;
  // What the step ends with, and the output written and checked under its temporary name, still to
  // be named.
  std::optional<FileOutcome> decided_;
  std::string temporary_;
  // The input as it was converted: its bytes' digest, which file it was and its times.
  ContentDigest read_;
  std::optional<FileIdentity> readIdentity_;
  std::int64_t readModified_ = 0, readChanged_ = 0;
  std::optional<FileOutcome> outcome_;
};

// What a file that kept changing while it was read comes to, after its last start.
FileOutcome keptChangingOutcome(int to);

}  // namespace kelbar::batch
