// A file system held in memory: named byte strings, for input that cannot be read from its start
// twice (a stream read once) and for programs that have no disk of their own.
#pragma once

#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "units/file_system.h"

namespace kelbar {

// The name a run in memory gives the one file it reads (a conversion, the reading of a stream, the
// page's files): what its messages and reports show for the input.
inline constexpr std::string_view memoryInputName = "IN.WTH";

class MemoryFileSystem final : public FileSystem {
 public:
  using Bytes = std::vector<std::byte>;

  // Files by the exact name a unit opens them under.
  std::map<std::string, Bytes> files;
  // The bytes a file created here has room for at once, when its size can be foreseen (it then
  // grows without being moved).
  std::size_t createdRoom = 0;

  SystemResult open(const std::string& path, Access access, bool createNew) override;
  SystemResult read(int fd, std::byte* buffer, std::size_t size) override;
  SystemResult write(int fd, const std::byte* buffer, std::size_t size) override;
  SystemResult rewind(int fd) override;
  SystemResult close(int fd) override;
  // A file's bytes are lent to a handle that may read; a file written while any handle holds
  // bytes of it lent is written as a copy, the lent bytes kept as they were until this file system ends.
  std::optional<std::span<const std::byte>> lend(int fd, std::size_t size) override;
  // Names are taken as they stand: no directory is current.
  std::string currentDirectory() override { return {}; }

 private:
  struct OpenFile {
    std::string path;
    std::size_t position = 0;
    Access access = Access::readOnly;
    bool lent = false;  // holds bytes of the file lent
  };
  // The file about to be written, as a copy when bytes of it are lent.
  Bytes& toWrite(const std::string& path);
  std::map<int, OpenFile> open_;
  std::vector<Bytes> kept_;  // files that held lent bytes when they were written
  int nextHandle_ = 3;
};

}  // namespace kelbar
