// A file system through which nothing can be written: every file is opened read-only.
#pragma once

#include "units/file_system.h"

namespace kelbar {

class ReadOnlyFileSystem final : public FileSystem {
 public:
  explicit ReadOnlyFileSystem(FileSystem& underlying) : fs_(underlying) {}

  // An attempt that asks for writing or creation never reaches the system as such: it is tried
  // read-only and, when that works, refused all the same, so a missing file still reads as missing.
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
