// The disk as kelbar-batch uses it: folders listed, files read whole, outputs written as temporary
// files (of no name, where the system makes such files) and named without replacing anything. The system's disk is one;
// tests use an in-memory one that fails or races at any step. Error values are the system's
// (errno, or a Windows error code), told apart by the functions of system_disk.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "batch/temporary_files.h"

namespace kelbar::batch {

// missing: nothing has the name, or a file stands where a folder on the way goes; unknown: what has
// the name could not be told (a folder on the way may not be entered), and the error says why.
enum class EntryKind { file, folder, linkedFolder, other, missing, unknown };

struct FolderEntry {
  std::string name;
  EntryKind kind = EntryKind::other;  // symbolic links followed: a link to a file is a file
  std::string what;                   // for other and missing: what it is, "a named pipe", "a link to nothing"
  int error = 0;                      // for unknown: the system's error
};

// Which file or folder a name reaches: its volume and its number there, compared as a pair.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  bool operator==(const FileIdentity&) const = default;
};

struct FileBytes {
  std::vector<std::byte> bytes;
  int error = 0;
  bool openFailed = false;  // the error is the open's, not a read's
  bool tooLarge = false;    // more than the limit: the bytes are not kept
  bool changed = false;     // its size, times or identity differed after the reading from before it
  bool silentPipe = false;  // a named pipe through which nothing came for a second: nothing was kept
  bool isFolder = false;    // the error says so in the system's terms
  std::string notAFile;     // what the name reaches when it is no file on disk: "a named pipe", "a device"
  std::optional<FileIdentity> identity;  // of the file read, when it opened
  // For an input: another program holds it open for writing, where the system can tell (nothing
  // was kept); and whether its modification or change time is too close to the start of its reading
  // to show that no program still writes it (a write in the same tick of the clock leaves the times
  // as they were), so that its bytes prove nothing until they are read again a moment later.
  bool beingWritten = false;
  bool recent = false;
  // An input's modification and change times in the system's own units, which a write made a tick
  // of the clock after another changes.
  std::int64_t modifiedAt = 0;
  std::int64_t changedAt = 0;
};

// A temporary file of this run, written whole and held (temporary_files.h) until it is renamed or
// removed; path is empty when error is set, and nothing was left behind.
struct Temporary {
  std::string path;
  int error = 0;
};

// A temporary file of this run read back and compared with the bytes written into it.
struct ReadBack {
  int error = 0;      // it could not be read back
  bool grew = false;  // it holds more than any file read whole
  bool same = false;  // it holds the bytes written, byte for byte
};

// Where the report's bytes go: its file, or a test's memory.
class ReportSink {
 public:
  virtual ~ReportSink() = default;
  // Every byte of the text; 0, or the system's error value of the write that failed.
  virtual int write(std::string_view text) = 0;
  // 0, or the system's error value of a closing that failed.
  virtual int close() = 0;
};

class BatchDisk {
 public:
  virtual ~BatchDisk() = default;
  // What is at the path, following symbolic links (a link to a folder is a folder here); for missing
  // and unknown, the system's error in error.
  virtual EntryKind kindOf(const std::string& path, int& error) = 0;
  // The entries of a folder, "." and ".." left out; nothing when it cannot be listed.
  virtual std::optional<std::vector<FolderEntry>> listFolder(const std::string& path, int& error) = 0;
  // The same file or folder, whatever name reaches it; nullopt when it cannot be told.
  virtual std::optional<FileIdentity> identityOf(const std::string& path) = 0;
  // The whole file, as a file on disk (on Windows never a device, whatever its name). A file that
  // does not exist gives notFound(error).
  virtual FileBytes readWholeFile(const std::string& path, std::size_t limit) = 0;
  // The whole input file, as readWholeFile reads it; when its times are recent, read only while no
  // other program holds it open for writing, where the system can tell (beingWritten otherwise).
  virtual FileBytes readInput(const std::string& path, std::size_t limit) = 0;
  // Whether the name, which reaches no file, is a symbolic link (on Windows any reparse point) to
  // nothing: it is taken, and no file can be named so without removing it.
  virtual bool isLinkToNothing(const std::string& path) = 0;
  // Creates the folder when it is missing; an existing folder is fine, any other file is not.
  virtual int makeFolder(const std::string& path) = 0;
  // The bytes in a new file of a name of this run's own in the folder, held by this run from the
  // moment it exists.
  virtual Temporary writeTemporary(const std::string& folder, const std::vector<std::byte>& bytes) = 0;
  // A temporary file of this run read back whole, as readWholeFile reads a file by its name.
  virtual FileBytes readTemporary(const std::string& temporary, std::size_t limit) {
    return readWholeFile(temporary, limit);
  }
  // The same file read back and compared with the bytes written into it.
  virtual ReadBack readBack(const std::string& temporary, const std::vector<std::byte>& written, std::size_t limit) {
    const FileBytes back = readTemporary(temporary, limit);
    return {back.error, back.tooLarge,
            back.error == 0 && !back.tooLarge && back.bytes.size() == written.size() &&
                (written.empty() || std::memcmp(back.bytes.data(), written.data(), written.size()) == 0)};
  }
  // Renames this run's temporary file to path when no file has that name, then lets it go;
  // existsError(error) when a file has the name.
  virtual int renameWithoutReplacing(const std::string& temporary, const std::string& path) = 0;
  // Removes a temporary file of this run and lets it go; whether it is gone.
  virtual bool removeTemporary(const std::string& temporary) = 0;
  // Removes a file that no run holds (a killed run's temporary file), and only that file: one that a
  // run holds is left, whatever its name says; whether it was removed.
  virtual bool removeAbandonedTemporary(const std::string& path) = 0;
  // A list of names, whole: a named pipe is waited for as long as its writer takes, as cat waits.
  virtual FileBytes readList(const std::string& path, std::size_t limit) = 0;
  // What standard input holds from here on.
  virtual FileBytes readStandardInput(std::size_t limit) = 0;
  // The report's file, made or emptied; nullptr, and the system's error in error, when it cannot be.
  virtual std::unique_ptr<ReportSink> makeReport(const std::string& path, int& error) = 0;
};

}  // namespace kelbar::batch
