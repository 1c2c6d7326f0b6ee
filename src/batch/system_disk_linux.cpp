// kelbar-batch's disk on Linux: its leases and its exclusive rename are Linux's own calls.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

#include "batch/batch_paths.h"
#include "batch/path_at_linux.h"
#include "batch/report_file.h"
#include "batch/system_disk.h"
#include "batch/temporary_files.h"
#include "frame/raw_output.h"
#include "frame/retrying_posix.h"

namespace kelbar::batch {
namespace {

// A named pipe that gives nothing for this long is left, as kelbar-inspect leaves one.
constexpr int pipeWaitMilliseconds = 1000;

EntryKind kindOfMode(mode_t mode) {
  if (S_ISREG(mode)) return EntryKind::file;
  if (S_ISDIR(mode)) return EntryKind::folder;
  return EntryKind::other;
}

std::string whatOfMode(mode_t mode) {
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  return "not a file";
}

FileIdentity identityOfStat(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// What shows that a file was changed: which file, its size, its modification and change times.
bool sameState(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec &&
         a.st_ctim.tv_sec == b.st_ctim.tv_sec && a.st_ctim.tv_nsec == b.st_ctim.tv_nsec;
}

// Read straight into the bytes kept, in blocks as large as the room left: a file whose size is
// known takes one read and one more for its end. A pipe is waited for a second at each read.
void readAll(int fd, std::size_t limit, FileBytes& result, std::size_t expected, bool pipe) {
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
    if (pipe) {
      pollfd watch{fd, POLLIN, 0};
      if (retrying([&] { return ::poll(&watch, 1, pipeWaitMilliseconds); }) == 0) {
        result.silentPipe = true;
        bytes.clear();
        return;
      }
    }
    const long n = retrying([&] { return ::read(fd, bytes.data() + have, bytes.size() - have); });
    if (n < 0 && pipe && (errno == EAGAIN || errno == EWOULDBLOCK)) continue;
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

// Times this close to the start of a reading, or later, do not show that the file is done with:
// a write in the same tick of the clock leaves them as they were, and a folder's files copied a
// moment ago all have them.
constexpr std::int64_t recentNanoseconds = 2'000'000'000;

std::int64_t nanosecondsOf(const timespec& t) { return std::int64_t{t.tv_sec} * 1'000'000'000 + t.tv_nsec; }

bool recentlyStamped(const struct stat& st, const timespec& readingStarted) {
  const std::int64_t latest = std::max(nanosecondsOf(st.st_mtim), nanosecondsOf(st.st_ctim));
  return latest > nanosecondsOf(readingStarted) - recentNanoseconds;
}

enum class Lease { held, writers, unavailable };

// A read lease is refused while any process holds the file open for writing, and while it is held
// an opening for writing waits for its release: the bytes read meanwhile are one state of the file.
// The system grants it only to the file's owner (or a process allowed to take any); elsewhere the
// file is judged by its bytes alone. The lease's break, when a program opens the file meanwhile,
// is told by SIGURG, which nothing here takes, rather than by SIGIO, an interrupt here.
Lease leaseForReading(int fd) {
  if (::fcntl(fd, F_SETSIG, SIGURG) != 0) return Lease::unavailable;
  if (::fcntl(fd, F_SETLEASE, F_RDLCK) == 0) return Lease::held;
  return errno == EAGAIN ? Lease::writers : Lease::unavailable;
}

// Read from the start of a file that this run holds open, straight into the bytes kept, as readAll
// reads a file by name: a file whose size is known takes one read and one more for its end.
void readFromStart(int fd, std::size_t limit, FileBytes& result, std::size_t expected) {
  std::vector<std::byte>& bytes = result.bytes;
  bytes.resize(std::min(limit, expected) + 1);
  std::size_t have = 0;
  for (;;) {
    if (have == bytes.size()) {
      if (have > limit) break;
      bytes.resize(std::min(limit + 1, std::max<std::size_t>(2 * have, 65536)));
    }
    const long n = retrying([&] {
      return ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
    });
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
  bytes.resize(result.error != 0 ? 0 : have);
}

// An output in progress written as a file of no name in its folder, held by its descriptor alone,
// and reached by this name until it is given its own: nothing of it is left when the run ends,
// however it ends.
constexpr std::string_view unnamedPrefix = "/proc/self/fd/";

std::string unnamedPath(int fd) { return std::string(unnamedPrefix) + std::to_string(fd); }

// The descriptor of an unnamed temporary file, from its path; -1 for a named one.
int unnamedDescriptor(const std::string& temporary) {
  if (!temporary.starts_with(unnamedPrefix)) return -1;
  int fd = 0;
  for (const char c : std::string_view(temporary).substr(unnamedPrefix.size())) {
    if (c < '0' || c > '9') return -1;
    fd = fd * 10 + (c - '0');
  }
  return fd;
}

// What a file system that cannot make a file of no name answers (or a system without them).
bool noUnnamedFiles(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

bool removeFile(const std::string& path) {
  const PathAt at(path);
  return at.error() == 0 && ::unlinkat(at.folder(), at.name(), 0) == 0;
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A file made at the name and then given up: a sweep of another run has it (see holdNew).
constexpr int givenUp = -1;

// Locks a temporary file just made at the name, for as long as the descriptor stays open: what
// tells a sweep of another run that this run is alive. Only such a sweep can be in the way, one
// that opened the file in the instant between its creation and this lock, found it unheld and
// removes it: the file is then given up (and another name taken) when that sweep holds the lock,
// or has removed the name. 0 when the file is held; givenUp; or an error value.
int holdNew(int fd, const PathAt& at) {
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) return errno == EWOULDBLOCK ? givenUp : errno;
  struct stat mine {}, named {};
  if (::fstat(fd, &mine) != 0) return errno;
  if (mine.st_nlink == 0 || ::fstatat(at.folder(), at.name(), &named, AT_SYMLINK_NOFOLLOW) != 0 || !sameFile(mine, named))
    return givenUp;
  return 0;
}

class PosixDisk final : public BatchDisk {
 public:
  // Unnamed temporary files need the system's folder of each process's descriptors, by which one
  // is given its name.
  explicit PosixDisk(bool unnamed) : unnamed_(unnamed && ::access(std::string(unnamedPrefix).c_str(), X_OK) == 0) {}

  EntryKind kindOf(const std::string& path, int& error) override {
    const PathAt at(path);
    struct stat st {};
    if (at.error() != 0 || ::fstatat(at.folder(), at.name(), &st, 0) != 0) {
      error = at.error() != 0 ? at.error() : errno;
      return notFound(error) || notAFolder(error) ? EntryKind::missing : EntryKind::unknown;
    }
    return kindOfMode(st.st_mode);
  }

  std::optional<std::vector<FolderEntry>> listFolder(const std::string& path, int& error) override {
    const PathAt place(path);
    const int fd = place.error() != 0 ? -1
                                      : static_cast<int>(retrying([&] {
                                          return ::openat(place.folder(), place.name(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                                        }));
    DIR* dir = fd < 0 ? nullptr : ::fdopendir(fd);
    if (dir == nullptr) {
      error = place.error() != 0 ? place.error() : errno;
      if (fd >= 0) ::close(fd);
      return std::nullopt;
    }
    const int at = ::dirfd(dir);
    std::vector<FolderEntry> entries;
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name == "." || name == "..") continue;
      FolderEntry e{name, EntryKind::other, {}};
      struct stat st {};
      if (::fstatat(at, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) {
          e.what = "a file that vanished";
        } else {
          e.kind = EntryKind::unknown;  // the folder may be listed but not entered
          e.error = errno;
        }
      } else if (S_ISLNK(st.st_mode)) {
        // A link to a file is the file; a link to a folder is not walked, so no loop is.
        struct stat target {};
        if (::fstatat(at, name.c_str(), &target, 0) != 0) {
          const int error = errno;
          e.kind = notFound(error) || notAFolder(error) || error == ELOOP ? EntryKind::missing : EntryKind::unknown;
          e.error = error;
          e.what = error == ELOOP ? "a link in a loop of links" : "a link to nothing";
        } else {
          e.kind = S_ISDIR(target.st_mode) ? EntryKind::linkedFolder : kindOfMode(target.st_mode);
          e.what = "a link to " + whatOfMode(target.st_mode);
        }
      } else {
        e.kind = kindOfMode(st.st_mode);
        e.what = whatOfMode(st.st_mode);
      }
      entries.push_back(std::move(e));
    }
    ::closedir(dir);
    return entries;
  }

  std::optional<FileIdentity> identityOf(const std::string& path) override {
    const PathAt at(path);
    struct stat st {};
    if (at.error() != 0 || ::fstatat(at.folder(), at.name(), &st, 0) != 0) return std::nullopt;
    return identityOfStat(st);
  }

  FileBytes readWholeFile(const std::string& path, std::size_t limit) override { return read(path, limit, false); }
  FileBytes readInput(const std::string& path, std::size_t limit) override { return read(path, limit, true); }

  FileBytes read(const std::string& path, std::size_t limit, bool input) {
    FileBytes result;
    timespec started{};
    ::clock_gettime(CLOCK_REALTIME, &started);
    // Without blocking: a named pipe is opened whether or not a process writes it.
    const PathAt at(path);
    const int fd = at.error() != 0 ? -1 : static_cast<int>(retrying([&] {
      return ::openat(at.folder(), at.name(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    }));
    if (fd < 0) {
      result.error = at.error() != 0 ? at.error() : errno;
      result.openFailed = true;
      return result;
    }
    struct stat before {};
    if (::fstat(fd, &before) != 0 || S_ISDIR(before.st_mode)) {
      result.isFolder = S_ISDIR(before.st_mode);
      result.error = result.isFolder ? EISDIR : errno;
      result.openFailed = true;
      ::close(fd);
      return result;
    }
    result.identity = identityOfStat(before);
    const bool regular = S_ISREG(before.st_mode), pipe = S_ISFIFO(before.st_mode);
    if (!regular) result.notAFile = whatOfMode(before.st_mode);
    // A device is then read as it would be without the flag.
    if (!regular && !pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    result.recent = input && regular && recentlyStamped(before, started);
    result.modifiedAt = nanosecondsOf(before.st_mtim);
    result.changedAt = nanosecondsOf(before.st_ctim);
    const Lease lease = result.recent ? leaseForReading(fd) : Lease::unavailable;
    if (lease == Lease::writers) {
      result.beingWritten = true;
      ::close(fd);
      return result;
    }
    readAll(fd, limit, result, regular ? static_cast<std::size_t>(before.st_size) : 0, pipe);
    if (lease == Lease::held) ::fcntl(fd, F_SETLEASE, F_UNLCK);
    if (regular && result.error == 0) {
      // Written to while it was read, or replaced under its name: the bytes may mix two files.
      struct stat after {}, named {};
      result.changed = ::fstat(fd, &after) != 0 || !sameState(before, after) ||
                       ::fstatat(at.folder(), at.name(), &named, 0) != 0 || !sameState(before, named);
    }
    ::close(fd);
    return result;
  }

  bool isLinkToNothing(const std::string& path) override {
    const PathAt at(path);
    struct stat st {};
    return at.error() == 0 && ::fstatat(at.folder(), at.name(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode);
  }

  int makeFolder(const std::string& path) override {
    const PathAt at(path);
    if (at.error() != 0) return at.error();
    if (::mkdirat(at.folder(), at.name(), 0777) == 0) return 0;
    const int error = errno;
    struct stat st {};
    if (error == EEXIST) return ::fstatat(at.folder(), at.name(), &st, 0) == 0 && S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    return error;
  }

  Temporary writeTemporary(const std::string& folder, const std::vector<std::byte>& bytes) override {
    if (unnamed_) {
      const PathAt at(folder);
      const int fd = at.error() != 0 ? -1 : static_cast<int>(retrying([&] {
        return ::openat(at.folder(), at.name(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
      }));
      if (fd >= 0) return written(fd, unnamedPath(fd), bytes);
      if (at.error() != 0 || !noUnnamedFiles(errno)) return {{}, at.error() != 0 ? at.error() : errno};
    }
    Temporary t;
    int fd = -1;
    // A name no other run can have: this machine, this process and a count, tried again when taken.
    t.error = names_.tryEach([&](const std::string& name) {
      const std::string path = joinedPath(folder, name);
      const PathAt at(path);
      if (at.error() != 0) return at.error();
      int error = 0;
      runWhileInterruptWaits([&] {
        fd = static_cast<int>(retrying(
            [&] { return ::openat(at.folder(), at.name(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); }));
        if (fd < 0) {
          error = errno;  // taken here: the lock's release may change errno
          return;
        }
        error = holdNew(fd, at);
        if (error == 0) {
          recordTemporary(path, fd);
          return;
        }
        if (error != givenUp) ::unlinkat(at.folder(), at.name(), 0);  // no lock to be had: not left behind
        ::close(fd);
        fd = -1;
      });
      if (fd >= 0) t.path = path;
      return fd >= 0 ? 0 : error == EEXIST || error == givenUp ? TemporaryNames::taken : error;
    });
    if (t.error != 0) return t;
    return written(fd, t.path, bytes);
  }

  // The bytes written whole into the temporary file just made; removed again when they are not.
  Temporary written(int fd, const std::string& path, const std::vector<std::byte>& bytes) {
    Temporary t{path, 0};
    const WriteOutcome outcome = writeWhole(fd, bytes.data(), bytes.size());
    t.error = outcome.error != 0 ? outcome.error : outcome.written < bytes.size() ? ENOSPC : 0;
    // A file system that refuses bytes only as they are flushed (NFS) says so at a close: a copy of
    // the descriptor is closed, and the descriptor keeps the lock.
    if (t.error == 0) {
      const int copy = ::dup(fd);
      if (copy < 0 || ::close(copy) != 0) t.error = errno;
    }
    if (t.error != 0) {
      removeTemporary(t.path);
      t.path.clear();
    }
    return t;
  }

  FileBytes readTemporary(const std::string& temporary, std::size_t limit) override {
    const int fd = unnamedDescriptor(temporary);
    if (fd < 0) return readWholeFile(temporary, limit);
    FileBytes result;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
      result.error = errno;
      return result;
    }
    readFromStart(fd, limit, result, static_cast<std::size_t>(st.st_size));
    return result;
  }

  // An unnamed file read back into a buffer one byte larger than the bytes written, never zeroed (a
  // read fills it), and compared as it comes: one read, and one more for its end.
  ReadBack readBack(const std::string& temporary, const std::vector<std::byte>& written, std::size_t limit) override {
    const int fd = unnamedDescriptor(temporary);
    if (fd < 0) return BatchDisk::readBack(temporary, written, limit);
    const std::size_t room = std::min(written.size(), limit) + 1;
    const auto block = std::make_unique_for_overwrite<std::byte[]>(room);
    ReadBack result;
    bool same = true;
    for (std::size_t have = 0;;) {
      const long n = retrying([&] { return ::pread(fd, block.get(), room, static_cast<off_t>(have)); });
      if (n < 0) {
        result.error = errno;
        return result;
      }
      const std::size_t got = static_cast<std::size_t>(n);
      if (got == 0) {
        result.same = same && have == written.size();
        return result;
      }
      same = same && have + got <= written.size() && std::memcmp(block.get(), written.data() + have, got) == 0;
      have += got;
      if (have > limit) {
        result.grew = true;
        return result;
      }
    }
  }

  int renameWithoutReplacing(const std::string& temporary, const std::string& path) override {
    if (const int fd = unnamedDescriptor(temporary); fd >= 0) {
      // A link never replaces a name: it fails when the name exists.
      const PathAt to(path);
      if (to.error() != 0) return to.error();
      if (::linkat(AT_FDCWD, temporary.c_str(), to.folder(), to.name(), AT_SYMLINK_FOLLOW) != 0) return errno;
      ::close(fd);
      return 0;
    }
    const PathAt from(temporary), to(path);
    if (from.error() != 0 || to.error() != 0) return from.error() != 0 ? from.error() : to.error();
    int error = 0;
    std::optional<HeldFile> held;
    runWhileInterruptWaits([&] {
      if (::renameat2(from.folder(), from.name(), to.folder(), to.name(), RENAME_NOREPLACE) == 0) {
        held = forgetTemporary(temporary);
        return;
      }
      error = errno;
      if (error != EINVAL && error != ENOSYS) return;
      // A file system without the exclusive rename: a second name by link, which fails when the
      // name exists, then the temporary name removed.
      error = ::linkat(from.folder(), from.name(), to.folder(), to.name(), 0) == 0 ? 0 : errno;
      if (error == 0) {
        ::unlinkat(from.folder(), from.name(), 0);
        held = forgetTemporary(temporary);
      }
    });
    // Let go only once it has its name: a sweep that opened the temporary name before the rename
    // and takes the lock after it finds that name no longer the file's (removeAbandonedTemporary).
    if (held) ::close(static_cast<int>(*held));
    return error;
  }

  bool removeTemporary(const std::string& temporary) override {
    if (const int fd = unnamedDescriptor(temporary); fd >= 0) return ::close(fd) == 0 || errno != EBADF;
    bool removed = false;
    std::optional<HeldFile> held;
    runWhileInterruptWaits([&] {
      removed = removeFile(temporary);  // still held, so still this run's file
      held = forgetTemporary(temporary);
    });
    if (held) ::close(static_cast<int>(*held));
    return removed;
  }

  bool removeAbandonedTemporary(const std::string& path) override {
    const PathAt at(path);
    if (at.error() != 0) return false;
    // The file of that name itself: never through a link, never waiting on a named pipe.
    const int fd = static_cast<int>(
        retrying([&] { return ::openat(at.folder(), at.name(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC); }));
    if (fd < 0) return false;
    // A run holds the lock from its file's creation until after its rename. Once the lock is taken
    // here the file must still be the one of that name: a run may have renamed it to its output
    // between the open and the lock, and another file then taken the name.
    struct stat mine {}, named {};
    const bool removed = ::fstat(fd, &mine) == 0 && S_ISREG(mine.st_mode) && ::flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                         ::fstatat(at.folder(), at.name(), &named, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(mine, named) &&
                         ::unlinkat(at.folder(), at.name(), 0) == 0;
    ::close(fd);
    return removed;
  }

  FileBytes readStandardInput(std::size_t limit) override {
    FileBytes result;
    struct stat st {};
    // A non-blocking pipe (a shell's <(...)) is waited for as any pipe.
    const bool pipe = ::fstat(STDIN_FILENO, &st) == 0 && S_ISFIFO(st.st_mode) &&
                      (::fcntl(STDIN_FILENO, F_GETFL) & O_NONBLOCK) != 0;
    readAll(STDIN_FILENO, limit, result, 0, false);
    if (pipe && result.error == EAGAIN) {
      result = {};
      int flags = ::fcntl(STDIN_FILENO, F_GETFL);
      ::fcntl(STDIN_FILENO, F_SETFL, flags & ~O_NONBLOCK);
      readAll(STDIN_FILENO, limit, result, 0, false);
      ::fcntl(STDIN_FILENO, F_SETFL, flags);
    }
    return result;
  }

  FileBytes readList(const std::string& path, std::size_t limit) override {
    FileBytes result;
    const int fd = static_cast<int>(retrying([&] { return ::open(path.c_str(), O_RDONLY | O_CLOEXEC); }));
    if (fd < 0) {
      result.error = errno;
      result.openFailed = true;
      return result;
    }
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
      result.isFolder = true;
      result.error = EISDIR;
    } else {
      readAll(fd, limit, result, 0, false);
    }
    ::close(fd);
    return result;
  }

  std::unique_ptr<ReportSink> makeReport(const std::string& path, int& error) override {
    return makeReportFile(path, error);
  }

 private:
  TemporaryNames names_{static_cast<unsigned long>(::getpid())};
  const bool unnamed_;  // outputs are first written as unnamed files where the file system makes them
};

}  // namespace

BatchDisk& systemDisk() {
  // KELBAR_BATCH_NAMED_TEMPORARIES, for tests, makes every temporary file a named one, as on a file
  // system that makes no unnamed file.
  static PosixDisk disk(std::getenv("KELBAR_BATCH_NAMED_TEMPORARIES") == nullptr);
  return disk;
}

BatchDisk& systemDiskWithNamedTemporaries() {
  static PosixDisk disk(false);
  return disk;
}

void removeHeldTemporary(const std::string& path, HeldFile) { removeFile(path); }

bool notFound(int error) { return error == ENOENT; }
bool notAFolder(int error) { return error == ENOTDIR; }
bool existsError(int error) { return error == EEXIST; }
bool diskFull(int error) { return error == ENOSPC || error == EDQUOT; }

std::string nameClashKey(const std::string& name) { return name; }

std::string systemReason(int error) { return std::strerror(error); }

}  // namespace kelbar::batch
