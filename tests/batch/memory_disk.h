// kelbar-batch's disk in memory, for tests: files and folders by their paths, and a fault or a race
// at any step. Jobs may call it at once: each call holds it whole. Error values are the system's own (disk_errors.h).
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "batch/batch_disk.h"

namespace kelbar::batch::testing {

using Bytes = std::vector<std::byte>;
Bytes bytesOf(const std::string& text);

class MemoryDisk final : public BatchDisk {
 public:
  std::map<std::string, Bytes> files;  // by path, with this system's separator
  std::set<std::string> folders{""};   // "" is the current folder
  std::set<std::string> linksToNothing;  // symbolic links whose target does not exist

  // Faults, each at a path.
  std::map<std::string, int> kindErrors;       // what is there cannot be told: a folder on the way may not be entered
  std::map<std::string, int> readErrors;       // reading the file fails with the error
  std::map<std::string, int> listErrors;       // listing the folder fails with the error
  std::map<std::string, int> folderErrors;     // making the folder fails with the error
  std::map<std::string, int> writeErrors;      // a temporary file in that folder: written in part, then the error
  std::map<std::string, int> renameErrors;     // renaming to that path fails with the error
  std::set<std::string> changedWhileRead;      // the file's state differs after its reading
  std::set<std::string> recentInputs;          // an input whose times are too recent to prove it is done with
  std::map<std::string, int> writerHolds;      // the next that many readings of the input find a writer holding it
  std::map<std::string, std::int64_t> modifiedAt;  // an input's modification time (0 when not set)
  std::set<std::string> readBackDiffers;       // a temporary in that folder reads back with a byte changed
  std::map<std::string, int> reportErrors;     // making the report at that path fails with the error
  Bytes standardInput;                         // what standard input holds
  int standardInputError = 0;                  // reading standard input fails with the error
  // The temporary files that a live run holds: this run's from their creation until their rename
  // or removal, and any a test adds as another run's.
  std::set<std::string> held;
  // Called before each step with its name ("read", "write", "rename", "sweep") and path: a race can
  // change the files there, as another program would.
  std::function<void(const std::string& step, const std::string& path)> beforeStep;

  std::size_t temporariesWritten = 0;

  // The temporary files left: none, after any step of the run.
  std::vector<std::string> temporariesLeft() const;

  EntryKind kindOf(const std::string& path, int& error) override;
  std::optional<std::vector<FolderEntry>> listFolder(const std::string& path, int& error) override;
  std::optional<FileIdentity> identityOf(const std::string& path) override;
  FileBytes readWholeFile(const std::string& path, std::size_t limit) override;
  FileBytes readInput(const std::string& path, std::size_t limit) override;
  std::size_t inputReadings = 0;
  bool isLinkToNothing(const std::string& path) override;
  int makeFolder(const std::string& path) override;
  Temporary writeTemporary(const std::string& folder, const Bytes& bytes) override;
  int renameWithoutReplacing(const std::string& temporary, const std::string& path) override;
  bool removeTemporary(const std::string& temporary) override;
  bool removeAbandonedTemporary(const std::string& path) override;
  FileBytes readList(const std::string& path, std::size_t limit) override;  // a file, read as readWholeFile reads it
  FileBytes readStandardInput(std::size_t limit) override;
  // A report written into files at its path, emptied first.
  std::unique_ptr<ReportSink> makeReport(const std::string& path, int& error) override;

 private:
  std::recursive_mutex lock_;
  void step(const std::string& name, const std::string& path);
  std::map<std::string, std::uint64_t> numbers_;  // each file's identity, kept across a rename
  std::uint64_t next_ = 1;
  std::uint64_t numberOf(const std::string& path);
};

}  // namespace kelbar::batch::testing
