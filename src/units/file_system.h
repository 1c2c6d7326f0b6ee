// The file system as units use it: a thin layer over file descriptors, faked in tests.
#pragma once

#include <cstddef>
#include <string>

#include "units/unit.h"

namespace kelbar {

// value is the result (a descriptor, a byte count) when error is 0; error is an errno value.
struct SystemResult {
  long value = 0;
  int error = 0;
  bool ok() const { return error == 0; }
};

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // createNew creates the file and fails when it exists; created files get mode 0644.
  virtual SystemResult open(const std::string& path, Access access, bool createNew) = 0;
  virtual SystemResult read(int fd, std::byte* buffer, std::size_t size) = 0;
  virtual SystemResult write(int fd, const std::byte* buffer, std::size_t size) = 0;
  virtual SystemResult rewind(int fd) = 0;
  virtual SystemResult close(int fd) = 0;
  // The current directory, or an empty string when it cannot be formed.
  virtual std::string currentDirectory() = 0;
};

class PosixFileSystem final : public FileSystem {
 public:
  SystemResult open(const std::string& path, Access access, bool createNew) override;
  SystemResult read(int fd, std::byte* buffer, std::size_t size) override;
  SystemResult write(int fd, const std::byte* buffer, std::size_t size) override;
  SystemResult rewind(int fd) override;
  SystemResult close(int fd) override;
  std::string currentDirectory() override;
};

}  // namespace kelbar
