// The system's file system on POSIX: interrupted calls retried, writes made whole, nothing else added.
#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "frame/interrupt.h"
#include "frame/raw_output.h"
#include "units/file_system.h"

#include <vector>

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
  std::optional<FileState> fileState(int fd) override;
  bool recentlyChanged(const FileState& state) override;
  bool isStream(int fd) override;

 private:
  SystemResult openFifo(const std::string& path);
  std::vector<int> streams_;  // the descriptors opened on FIFOs
};

}  // namespace

FileSystem& systemFileSystem() {
  static PosixFileSystem fs;
  return fs;
}

SystemResult PosixFileSystem::open(const std::string& path, Access access, bool createNew) {
  // A FIFO opened for writing gives the process a write end of its own, so its reads would never
  // meet the end of the data: it is only ever opened for reading.
  if (!createNew && isFifo(path)) return access == Access::readOnly ? openFifo(path) : SystemResult{0, EACCES};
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

// Opened the ordinary way, a FIFO without a writer would hold the run in the open for ever: it is
// opened without waiting, then read as any file (a missing writer is the end of its data).
SystemResult PosixFileSystem::openFifo(const std::string& path) {
  const SystemResult opened = retrying([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); });
  if (!opened.ok()) return opened;
  const int fd = static_cast<int>(opened.value);
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    const int error = errno;
    ::close(fd);
    return {0, error};
  }
  streams_.push_back(fd);
  return opened;
}

std::optional<FileState> PosixFileSystem::fileState(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return std::nullopt;
  const auto nanoseconds = [](const timespec& t) { return std::int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
  return FileState{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                   static_cast<std::uint64_t>(st.st_size), nanoseconds(st.st_mtim), nanoseconds(st.st_ctim)};
}

bool PosixFileSystem::recentlyChanged(const FileState& state) {
  timespec now{};
  if (::clock_gettime(CLOCK_REALTIME, &now) != 0) return true;
  const std::int64_t nanoseconds = std::int64_t{now.tv_sec} * 1000000000 + now.tv_nsec;
  return std::max(state.modified, state.changed) > nanoseconds - 2'000'000'000;
}

bool PosixFileSystem::isStream(int fd) { return std::find(streams_.begin(), streams_.end(), fd) != streams_.end(); }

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
  std::erase(streams_, fd);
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
