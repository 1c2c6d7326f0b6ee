// The file system as units use it: a thin layer over file descriptors, faked in tests.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "units/unit.h"

namespace kelbar {

// value is the result (a descriptor, a byte count) when error is 0; error is the system's error
// value (errno, or a Windows error code), told apart only in frame/system_errors.
struct SystemResult {
  long value = 0;
  int error = 0;
  bool existed = false;  // a creation refused because the name exists (error: exists, or access refused)
  bool ok() const { return error == 0; }
};

// What shows that a file changed while it was open: which file it is, its size, and its
// modification and change times, in the system's own units.
struct FileState {
  std::uint64_t device = 0;
  std::uint64_t file = 0;
  std::uint64_t size = 0;
  std::int64_t modified = 0;
  std::int64_t changed = 0;
  bool operator==(const FileState&) const = default;
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // createNew creates the file and fails when it exists; created files get mode 0644.
  virtual SystemResult open(const std::string& path, Access access, bool createNew) = 0;
  virtual SystemResult read(int fd, std::byte* buffer, std::size_t size) = 0;
  // Writes every byte; fewer bytes without an error only when a write stored none.
  virtual SystemResult write(int fd, const std::byte* buffer, std::size_t size) = 0;
  virtual SystemResult rewind(int fd) = 0;
  virtual SystemResult close(int fd) = 0;
  // The current directory, or an empty string when it cannot be formed.
  virtual std::string currentDirectory() = 0;
  // The name's canonical full path, for the same-file test (compared ignoring letter case); empty
  // when it cannot be formed. By default "." and ".." are resolved by name from the current
  // directory.
  virtual std::string fullPathName(const std::string& name);
  // The state of the file open on the descriptor; nothing where it cannot be told (files held in
  // memory, which nothing else can change).
  virtual std::optional<FileState> fileState(int fd);
  // Whether the state's modification or change time is so recent (less than 2 s before now, or
  // later) that it does not show the file is done with: a write in the same tick of the clock leaves
  // the times as they were. False where the system cannot tell.
  virtual bool recentlyChanged(const FileState& state);
  // Whether the descriptor was opened on a stream that cannot go back to its start (a FIFO).
  virtual bool isStream(int fd);
  // Where the file system holds the file's bytes itself, the bytes a read of up to size bytes would
  // give, in place (the position moved past them), which stay as they are while the descriptor is
  // open; nothing where it has none to lend (or cannot read there), and then a read says why.
  virtual std::optional<std::span<const std::byte>> lend(int fd, std::size_t size);
};

// The system's own file system: descriptors 0 to 2 are the standard streams.
FileSystem& systemFileSystem();

}  // namespace kelbar
