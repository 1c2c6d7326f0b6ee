// The system's file system on POSIX: interrupted calls retried, writes made whole, nothing else added.
#include <cerrno>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/interrupt.h"
#include "frame/raw_output.h"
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

bool isFifo(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

// Why a name ending in a slash, which Linux refuses to create as a file (EISDIR), failed: an
// existing directory is an existing file (as the name without the slash is); a name before the
// slash that is no directory, or nothing at all, is a directory that does not exist.
int trailingSlashError(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno == ENOTDIR || errno == ENOENT ? ENOENT : EISDIR;
  return S_ISDIR(st.st_mode) ? EEXIST : EISDIR;
}

// Why an existing file cannot take the place of a new one: refused access when this process may
// not write it, else simply that it exists.
int existingFileError(const std::string& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0 &&
      (errno == EACCES || errno == EPERM || errno == EROFS))
    return errno;
  return EEXIST;
}

class PosixFileSystem final : public FileSystem {
 public:
  SystemResult open(const std::string& path, Access access, bool createNew) override;
  SystemResult read(int fd, std::byte* buffer, std::size_t size) override;
  SystemResult write(int fd, const std::byte* buffer, std::size_t size) override;
  SystemResult rewind(int fd) override;
  SystemResult close(int fd) override;
  std::string currentDirectory() override;
};

}  // namespace

FileSystem& systemFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

SystemResult PosixFileSystem::open(const std::string& path, Access access, bool createNew) {
  // A FIFO opened for writing gives the process a write end of its own, so its reads would never
  // meet the end of the data: it is only ever opened for reading.
  if (!createNew && access != Access::readOnly && isFifo(path)) return {0, EACCES};
  int flags = O_CLOEXEC;
  flags |= access == Access::readWrite ? O_RDWR : access == Access::readOnly ? O_RDONLY : O_WRONLY;
  if (!createNew) return retrying([&] { return ::open(path.c_str(), flags, 0644); });
  flags |= O_CREAT | O_EXCL;  // O_EXCL also refuses an existing or dangling link
  SystemResult opened;
  {
    // An interrupt between the creation and the record would leave the file behind.
    const InterruptsHeldBack held;
    opened = retrying([&] { return ::open(path.c_str(), flags, 0644); });
    if (opened.ok()) watchCreatedFile(opened.value, path);
  }
  if (opened.error == EISDIR) opened.error = trailingSlashError(path);
  opened.existed = opened.error == EEXIST;
  if (opened.existed && access != Access::readOnly) opened.error = existingFileError(path);
  return opened;
}

SystemResult PosixFileSystem::read(int fd, std::byte* buffer, std::size_t size) {
  return retrying([&] { return ::read(fd, buffer, size); });
}

SystemResult PosixFileSystem::write(int fd, const std::byte* buffer, std::size_t size) {
  const WriteOutcome outcome = writeWhole(fd, buffer, size);
  if (outcome.error != 0) return {0, outcome.error};
  return {static_cast<long>(outcome.written), 0};
}

SystemResult PosixFileSystem::rewind(int fd) {
  return retrying([&] { return ::lseek(fd, 0, SEEK_SET); });
}

SystemResult PosixFileSystem::close(int fd) {
  // Closed, the file is kept whatever happens next.
  forgetCreatedFile(fd);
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
