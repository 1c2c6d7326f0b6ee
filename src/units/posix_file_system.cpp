// The real file system: POSIX calls, interrupted calls retried, nothing else added.
#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include "units/file_system.h"

namespace kelbar {
namespace {

template <typename Call>
SystemResult retrying(Call call) {
  long result;
  do result = static_cast<long>(call());
  while (result < 0 && errno == EINTR);
  if (result < 0) return {0, errno};
  return {result, 0};
}

}  // namespace

SystemResult PosixFileSystem::open(const std::string& path, Access access, bool createNew) {
  int flags = O_CLOEXEC;
  flags |= access == Access::readWrite ? O_RDWR : access == Access::readOnly ? O_RDONLY : O_WRONLY;
  if (createNew) flags |= O_CREAT | O_EXCL;  // O_EXCL also refuses an existing or dangling link
  return retrying([&] { return ::open(path.c_str(), flags, 0644); });
}

SystemResult PosixFileSystem::read(int fd, std::byte* buffer, std::size_t size) {
  return retrying([&] { return ::read(fd, buffer, size); });
}

SystemResult PosixFileSystem::write(int fd, const std::byte* buffer, std::size_t size) {
  return retrying([&] { return ::write(fd, buffer, size); });
}

SystemResult PosixFileSystem::rewind(int fd) {
  return retrying([&] { return ::lseek(fd, 0, SEEK_SET); });
}

SystemResult PosixFileSystem::close(int fd) {
  // Not retried: on Linux the descriptor is gone even when close reports EINTR.
  if (::close(fd) < 0 && errno != EINTR) return {0, errno};
  return {};
}

std::string PosixFileSystem::currentDirectory() {
  char path[PATH_MAX];
  if (::getcwd(path, sizeof path) == nullptr) return {};
  return path;
}

}  // namespace kelbar
