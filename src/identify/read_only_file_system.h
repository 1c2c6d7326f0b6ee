// A file system through which nothing can be written: every file is opened read-only.
#pragma once

#include <string>

#include "units/file_system.h"

namespace kelbar {

// The path as the system gets it: a relative name without the relative-name prefix in front of it.
std::string systemPath(const std::string& path);

class ReadOnlyFileSystem final : public FileSystem {
 public:
  explicit ReadOnlyFileSystem(FileSystem& underlying) : fs_(underlying) {}

  // An attempt that asks for writing or creation never reaches the system as such: it is tried
  // read-only and, when that works, refused all the same, so a missing file still reads as missing.
  // The system gets the path without the relative-name prefix that kelbar-inspect puts before a
  // relative name for the units (systemPath), so that no name grows past what the system allows.
  SystemResult open(const std::string& path, Access access, bool createNew) override;
  SystemResult read(int fd, std::byte* buffer, std::size_t size) override { return fs_.read(fd, buffer, size); }
  SystemResult write(int fd, const std::byte* buffer, std::size_t size) override;
  SystemResult rewind(int fd) override { return fs_.rewind(fd); }
  SystemResult close(int fd) override { return fs_.close(fd); }
  std::string currentDirectory() override { return fs_.currentDirectory(); }
  std::string fullPathName(const std::string& name) override { return fs_.fullPathName(name); }

 private:
  FileSystem& fs_;
};

}  // namespace kelbar
