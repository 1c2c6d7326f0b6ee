// The disk in memory: each call names its step first, so that a test can put a fault or a race at
// exactly that step.
#include "batch/memory_disk.h"

#include "batch/batch_paths.h"
#include "batch/disk_errors.h"
#include "batch/temporary_files.h"
#include "frame/platform.h"

namespace kelbar::batch::testing {
namespace {

// Looks for the system's first separator only, so paths in the maps must be written with it. With
// "/" there, "lib/a.wth" gives "lib", and a bare "a.wth" gives "", the current folder.
std::string folderOf(const std::string& path) {
  const std::size_t at = path.find_last_of(platform::pathSeparators[0]);
  return at == std::string::npos ? "" : path.substr(0, at);
}

// A folder's name as the system takes it, with separators at its end ("in/"): without them.
std::string withoutEndSeparators(std::string path) {
  while (path.size() > 1 && platform::pathSeparators.find(path.back()) != std::string_view::npos) path.pop_back();
  // A lone separator is kept, because the loop stops at one character: "/" must not turn into "",
  // which stands for the current folder.
  return path;
}

}  // namespace

Bytes bytesOf(const std::string& text) {
  const auto* data = reinterpret_cast<const std::byte*>(text.data());
  return {data, data + text.size()};
}

// Finds them by the form of their names, not by held, so an abandoned one counts too. It takes no
// lock: call it when no job is using the disk.
std::vector<std::string> MemoryDisk::temporariesLeft() const {
  std::vector<std::string> left;
  for (const auto& [path, bytes] : files)
    if (temporaryOwner(lastComponent(path))) left.push_back(path);
  return left;
}

// Runs with the caller's lock held, so no other job gets in between the hook and the rest of the
// step. The mutex is recursive, so the hook may itself call the disk from the same thread.
void MemoryDisk::step(const std::string& name, const std::string& path) {
  if (beforeStep) beforeStep(name, path);
}

// Numbers are given out on first asking: the first path gets 1, the next 2, and asking again for
// the first still gives 1. next_ only grows, so a number freed by a removal is not given to
// another file.
std::uint64_t MemoryDisk::numberOf(const std::string& path) {
  const auto [at, added] = numbers_.emplace(path, next_);
  if (added) ++next_;
  return at->second;
}

EntryKind MemoryDisk::kindOf(const std::string& path, int& error) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  // The fault goes first, so it hides a file or folder that does exist. It is looked up by the
  // path exactly as given, end separators included.
  if (const auto fault = kindErrors.find(path); fault != kindErrors.end()) {
    error = fault->second;
    return EntryKind::unknown;
  }
  if (files.count(path)) return EntryKind::file;
  if (folders.count(withoutEndSeparators(path))) return EntryKind::folder;
  error = noSuchFile();
  return EntryKind::missing;
}

// Gives direct children only: "lib" lists "lib/a.wth" but not "lib/sub/b.wth". An empty folder
// gives an empty list, while nullopt means a failure with error set.
std::optional<std::vector<FolderEntry>> MemoryDisk::listFolder(const std::string& named, int& error) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  const std::string path = withoutEndSeparators(named);
  if (const auto fault = listErrors.find(path); fault != listErrors.end()) {
    error = fault->second;
    return std::nullopt;
  }
  if (!folders.count(path)) {
    error = noSuchFile();
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  for (const auto& [name, bytes] : files)
    if (folderOf(name) == path) {
      // A file with a kind fault stays in the list as unknown and carries its error, so the caller
      // can report it and still use the rest.
      const auto fault = kindErrors.find(name);
      if (fault == kindErrors.end())
        entries.push_back({lastComponent(name), EntryKind::file, {}});
      else
        entries.push_back({lastComponent(name), EntryKind::unknown, {}, fault->second});
    }
  // The current folder is skipped because folderOf("") is "" too, and it would be listed inside
  // itself.
  for (const std::string& name : folders)
    if (!name.empty() && folderOf(name) == path) entries.push_back({lastComponent(name), EntryKind::folder, {}});
  return entries;
}

std::optional<FileIdentity> MemoryDisk::identityOf(const std::string& named) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  // "in/" and "in" must come out as one folder with one number, so the end separators go unless
  // the name is a file's as it stands.
  const std::string path = files.count(named) ? named : withoutEndSeparators(named);
  if (!files.count(path) && !folders.count(path)) return std::nullopt;
  return FileIdentity{1, numberOf(path)};
}

// The hook runs before anything is looked up, so a file it removes is found missing here. A read
// fault wins over a folder or a missing file.
FileBytes MemoryDisk::readWholeFile(const std::string& path, std::size_t limit) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  step("read", path);
  FileBytes result;
  if (const auto fault = readErrors.find(path); fault != readErrors.end()) {
    result.error = fault->second;
    result.openFailed = true;
    return result;
  }
  if (folders.count(path)) {
    result.isFolder = true;
    result.error = permissionDenied();
    result.openFailed = true;
    return result;
  }
  const auto file = files.find(path);
  if (file == files.end()) {
    result.error = noSuchFile();
    result.openFailed = true;
    return result;
  }
  result.identity = identityOf(path);
  // A file of exactly limit bytes is still read: with a limit of 4, 4 bytes pass and 5 do not. One
  // too large keeps its identity but gives no bytes.
  if (file->second.size() > limit) {
    result.tooLarge = true;
    return result;
  }
  result.bytes = file->second;
  // Both faults here leave the read itself successful. The altered byte is the middle one, index 2
  // of 5, with its lowest bit flipped in the result only; the stored file stays as written.
  result.changed = changedWhileRead.count(path) != 0;
  if (readBackDiffers.count(folderOf(path)) && temporaryOwner(lastComponent(path)) && !result.bytes.empty())
    result.bytes[result.bytes.size() / 2] ^= std::byte{1};
  return result;
}

bool MemoryDisk::isLinkToNothing(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  return linksToNothing.count(path) != 0;
}

FileBytes MemoryDisk::readInput(const std::string& path, std::size_t limit) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  ++inputReadings;
  // A count of 2 makes two readings find the writer and the third read the file. The "read" step
  // is named here because readWholeFile, which names it otherwise, is not reached.
  if (auto writer = writerHolds.find(path); writer != writerHolds.end() && writer->second > 0) {
    step("read", path);
    --writer->second;
    FileBytes result;
    result.identity = identityOf(path);
    result.recent = true;
    result.beingWritten = true;
    return result;
  }
  FileBytes result = readWholeFile(path, limit);
  result.recent = recentInputs.count(path) != 0;
  if (const auto time = modifiedAt.find(path); time != modifiedAt.end()) result.modifiedAt = time->second;
  return result;
}

// Makes one level only, so "a/b" needs "a" first. A folder that already exists counts as success.
int MemoryDisk::makeFolder(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  if (const auto fault = folderErrors.find(path); fault != folderErrors.end()) return fault->second;
  if (files.count(path) || linksToNothing.count(path)) return notAFolderError();
  if (!folders.count(folderOf(path))) return noSuchFile();
  folders.insert(path);
  return 0;
}

Temporary MemoryDisk::writeTemporary(const std::string& folder, const Bytes& bytes) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  // The counter makes each name new, and moves on even when the write then fails. The name has to
  // be one that temporaryOwner knows, since temporariesLeft and readBackDiffers go by it.
  const std::string path = joinedPath(folder, temporaryName("memory", 1, temporariesWritten++));
  step("write", path);
  Temporary t;
  if (!folders.count(folder)) {
    t.error = noSuchFile();
    return t;
  }
  files[path] = bytes;
  // Held from the moment it exists, so that a sweep by removeAbandonedTemporary passes it over.
  held.insert(path);
  if (const auto fault = writeErrors.find(folder); fault != writeErrors.end()) {
    files[path].resize(bytes.size() / 2);  // what reached the disk before the failure
    removeTemporary(path);
    t.error = fault->second;
    return t;
  }
  t.path = path;
  return t;
}

// On failure the temporary file stays where it was and stays held, so the caller still has to
// remove it. On success it must exist, or at() throws.
int MemoryDisk::renameWithoutReplacing(const std::string& temporary, const std::string& path) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  step("rename", path);
  if (const auto fault = renameErrors.find(path); fault != renameErrors.end()) return fault->second;
  if (files.count(path) || folders.count(path) || linksToNothing.count(path)) return nameTaken();
  files[path] = std::move(files.at(temporary));
  files.erase(temporary);
  held.erase(temporary);
  // The identity goes with the file: a temporary numbered 3 is still 3 under its new name,
  // replacing any number left there by an earlier file.
  numbers_[path] = numberOf(temporary);
  numbers_.erase(temporary);
  return 0;
}

bool MemoryDisk::removeTemporary(const std::string& temporary) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  numbers_.erase(temporary);
  held.erase(temporary);
  return files.erase(temporary) != 0;
}

bool MemoryDisk::removeAbandonedTemporary(const std::string& path) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  step("sweep", path);
  // Tested after the hook, so a file that another run takes or removes at this very step is left
  // alone, and false is returned.
  if (held.count(path) || !files.count(path)) return false;
  numbers_.erase(path);
  files.erase(path);
  return true;
}

FileBytes MemoryDisk::readList(const std::string& path, std::size_t limit) { return readWholeFile(path, limit); }

FileBytes MemoryDisk::readStandardInput(std::size_t limit) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  FileBytes result;
  result.error = standardInputError;
  // A read error comes before the size check, so the two are not reported together.
  if (standardInputError == 0 && standardInput.size() > limit) result.tooLarge = true;
  if (standardInputError == 0 && !result.tooLarge) result.bytes = standardInput;
  return result;
}

namespace {

// Appends straight into the disk's file under the disk's own lock, so the text can be seen before
// close. The disk must outlive it, and its file must not be erased or renamed meanwhile.
class MemoryReport final : public ReportSink {
 public:
  MemoryReport(std::recursive_mutex& lock, Bytes& file) : lock_(lock), file_(file) {}
  int write(std::string_view text) override {
    const std::lock_guard<std::recursive_mutex> locked(lock_);
    const Bytes bytes = bytesOf(std::string(text));
    file_.insert(file_.end(), bytes.begin(), bytes.end());
    return 0;
  }
  int close() override { return 0; }

 private:
  std::recursive_mutex& lock_;
  Bytes& file_;  // a std::map's element, which stays where it is
};

}  // namespace

std::unique_ptr<ReportSink> MemoryDisk::makeReport(const std::string& path, int& error) {
  const std::lock_guard<std::recursive_mutex> locked(lock_);
  if (const auto fault = reportErrors.find(path); fault != reportErrors.end()) {
    error = fault->second;
    return nullptr;
  }
  Bytes& file = files[path];
  file.clear();
  return std::make_unique<MemoryReport>(lock_, file);
}

}  // namespace kelbar::batch::testing
