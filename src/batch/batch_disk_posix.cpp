// kelbar-batch's disk on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <thread>

#include "batch/batch_disk.h"
#include "batch/batch_paths.h"
#include "batch/temporary_files.h"
#include "frame/interrupt_signals_posix.h"
#include "frame/raw_output.h"
#include "frame/retrying_posix.h"

namespace kelbar::batch {
namespace {

EntryKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::file;
  if (S_ISDIR(mode)) return EntryKind::folder;
  return EntryKind::other;
}

std::atomic<unsigned> temporaryCount{0};
const std::string processNumber = std::to_string(::getpid());

}  // namespace

EntryKind kindOf(const std::string& path, int& error) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) {
    error = errno;
    return EntryKind::missing;
  }
  return kindOfMode(st.st_mode);
}

std::optional<std::vector<FolderEntry>> listFolder(const std::string& path, int& error) {
  DIR* dir = ::opendir(path.c_str());
  if (dir == nullptr) {
    error = errno;
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  while (const dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    struct stat st {};
    EntryKind kind = EntryKind::other;
    if (::lstat(joinedPath(path, name).c_str(), &st) == 0) {
      kind = kindOfMode(st.st_mode);
      if (S_ISLNK(st.st_mode)) {
        // A link to a file is the file; a link to a folder is not walked, so no loop is.
        struct stat target {};
        kind = ::stat(joinedPath(path, name).c_str(), &target) != 0 ? EntryKind::missing
               : S_ISDIR(target.st_mode)                        ? EntryKind::linkedFolder
                                                                : kindOfMode(target.st_mode);
      }
    }
    entries.push_back({name, kind});
  }
  ::closedir(dir);
  return entries;
}

std::optional<std::uint64_t> identityOf(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return (static_cast<std::uint64_t>(st.st_dev) << 40) ^ static_cast<std::uint64_t>(st.st_ino);
}

namespace {

// Read straight into the bytes kept, in blocks as large as the room left: a file whose size is
// known takes one read and one more for its end.
void readAll(int fd, std::size_t limit, FileBytes& result, std::size_t expected = 0) {
  std::vector<std::byte>& bytes = result.bytes;
  bytes.resize(std::min(limit, expected) + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have > limit) {
        result.tooLarge = true;
        bytes.clear();
        return;
      }
      bytes.resize(std::min(limit + 1, std::max<std::size_t>(2 * have, 65536)));
    }
    const long n = retrying([&] { return ::read(fd, bytes.data() + have, bytes.size() - have); });
    if (n < 0) {
      result.error = errno;
      break;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  if (have > limit) {
    result.tooLarge = true;
    have = 0;
  }
  bytes.resize(have);
}

}  // namespace

FileBytes readStandardInput(std::size_t limit) {
  FileBytes result;
  readAll(STDIN_FILENO, limit, result);
  return result;
}

FileBytes readWholeFile(const std::string& path, std::size_t limit) {
  FileBytes result;
  // Without blocking: a named pipe that no process writes is read as empty, not waited for.
  const int fd = static_cast<int>(retrying([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
  if (fd < 0) {
    result.error = errno;
    result.openFailed = true;
    return result;
  }
  struct stat st {};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    result.error = EISDIR;
    result.openFailed = true;
    return result;
  }
  // A pipe or a device is then read as it would be without the flag.
  if (!S_ISREG(st.st_mode)) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  readAll(fd, limit, result, S_ISREG(st.st_mode) ? static_cast<std::size_t>(st.st_size) : 0);
  ::close(fd);
  return result;
}

bool notFound(int error) { return error == ENOENT; }

bool diskFull(int error) { return error == ENOSPC || error == EDQUOT; }

int makeFolder(const std::string& path) {
  if (::mkdir(path.c_str(), 0777) == 0) return 0;
  const int error = errno;
  struct stat st {};
  if (error == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return 0;
  return error;
}

Temporary writeTemporary(const std::string& folder, const std::string& name, const std::vector<std::byte>& bytes) {
  Temporary t;
  int fd = -1;
  // A name no other run can have: this process's number and a count, tried again when taken.
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    const std::string path = joinedPath(folder, "." + name + ".kelbar-" + processNumber + "-" +
                                                std::to_string(temporaryCount++) + ".tmp");
    withTemporariesHeld([&] {
      fd = static_cast<int>(
          retrying([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); }));
      if (fd >= 0) recordTemporary(path);
    });
    if (fd >= 0) t.path = path;
    if (fd < 0 && errno != EEXIST) {
      t.error = errno;
      return t;
    }
  }
  if (fd < 0) {
    t.error = EEXIST;
    return t;
  }
  const WriteOutcome written = writeWhole(fd, bytes.data(), bytes.size());
  t.error = written.error != 0 ? written.error : written.written < bytes.size() ? ENOSPC : 0;
  if (::close(fd) != 0 && t.error == 0) t.error = errno;
  if (t.error != 0) {
    removeTemporary(t.path);
    t.path.clear();
  }
  return t;
}

int renameWithoutReplacing(const std::string& temporary, const std::string& path) {
  int error = 0;
  withTemporariesHeld([&] {
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
      forgetTemporary(temporary);
      return;
    }
    error = errno;
    if (error != EINVAL && error != ENOSYS) return;
    // A file system without the exclusive rename: a second name by link, which fails when the
    // name exists, then the temporary name removed.
    error = ::link(temporary.c_str(), path.c_str()) == 0 ? 0 : errno;
    if (error == 0) {
      ::unlink(temporary.c_str());
      forgetTemporary(temporary);
    }
  });
  return error;
}

bool existsError(int error) { return error == EEXIST; }

void removeTemporary(const std::string& temporary) {
  withTemporariesHeld([&] {
    ::unlink(temporary.c_str());
    forgetTemporary(temporary);
  });
}

void keepMemoryForReuse() {
  ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

void watchInterrupts() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // Every thread keeps the signals blocked; one thread waits for them. A signal ignored at the
  // start stays ignored.
  sigset_t set;
  sigemptyset(&set);
  for (const int s : interruptSignals) {
    struct sigaction current {};
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&set, s);
  }
  ::pthread_sigmask(SIG_BLOCK, &set, nullptr);
  std::thread([set] {
    int signal = 0;
    while (::sigwait(&set, &signal) != 0) {
    }
    removeTemporariesForGood([](const std::string& path) { ::unlink(path.c_str()); });
    // Ended by the same signal, with its default action: the caller sees how the run ended.
    std::signal(signal, SIG_DFL);
    sigset_t one;
    sigemptyset(&one);
    sigaddset(&one, signal);
    ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
    ::raise(signal);
    ::_exit(128 + signal);
  }).detach();
}

std::string systemReason(int error) { return std::strerror(error); }

unsigned processorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

}  // namespace kelbar::batch
