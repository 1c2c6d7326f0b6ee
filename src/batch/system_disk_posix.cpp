// kelbar-batch's disk and process on POSIX.
#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <mutex>
#include <thread>

#include "batch/batch_paths.h"
#include "batch/path_at_posix.h"
#include "batch/system_disk.h"
#include "batch/temporary_files.h"
#include "frame/interrupt_signals_posix.h"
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

bool removeFile(const std::string& path) {
  const PathAt at(path);
  return at.error() == 0 && ::unlinkat(at.folder(), at.name(), 0) == 0;
}

std::atomic<unsigned long> temporaryCount{0};
const unsigned long processNumber = static_cast<unsigned long>(::getpid());

// A process of that number runs kelbar-batch now (where /proc cannot tell, any process counts).
bool runsKelbarBatchNow(unsigned long process) {
  if (::kill(static_cast<pid_t>(process), 0) != 0 && errno == ESRCH) return false;
  std::ifstream comm("/proc/" + std::to_string(process) + "/comm");
  std::string name;
  if (!comm || !std::getline(comm, name)) return true;
  return name.starts_with("kelbar-batch");
}

class PosixDisk final : public BatchDisk {
 public:
  EntryKind kindOf(const std::string& path, int& error) override {
    const PathAt at(path);
    struct stat st {};
    if (at.error() != 0 || ::fstatat(at.folder(), at.name(), &st, 0) != 0) {
      error = at.error() != 0 ? at.error() : errno;
      return EntryKind::missing;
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
        e.what = "a file that vanished";
      } else if (S_ISLNK(st.st_mode)) {
        // A link to a file is the file; a link to a folder is not walked, so no loop is.
        struct stat target {};
        if (::fstatat(at, name.c_str(), &target, 0) != 0) {
          e.kind = EntryKind::missing;
          e.what = errno == ELOOP ? "a link in a loop of links" : "a link to nothing";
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

  FileBytes readWholeFile(const std::string& path, std::size_t limit) override {
    FileBytes result;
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
    // A device is then read as it would be without the flag.
    if (!regular && !pipe) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    readAll(fd, limit, result, regular ? static_cast<std::size_t>(before.st_size) : 0, pipe);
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
    Temporary t;
    int fd = -1;
    // A name no other run can have: this machine, this process and a count, tried again when taken.
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
      const std::string path = joinedPath(folder, temporaryName(hostMark(), processNumber, temporaryCount++));
      const PathAt at(path);
      if (at.error() != 0) {
        t.error = at.error();
        return t;
      }
      int error = 0;
      runWhileInterruptWaits([&] {
        fd = static_cast<int>(retrying(
            [&] { return ::openat(at.folder(), at.name(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644); }));
        if (fd >= 0)
          recordTemporary(path);
        else
          error = errno;  // taken here: the lock's release may change errno
      });
      if (fd >= 0) t.path = path;
      if (fd < 0 && error != EEXIST) {
        t.error = error;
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

  int renameWithoutReplacing(const std::string& temporary, const std::string& path) override {
    const PathAt from(temporary), to(path);
    if (from.error() != 0 || to.error() != 0) return from.error() != 0 ? from.error() : to.error();
    int error = 0;
    runWhileInterruptWaits([&] {
      if (::renameat2(from.folder(), from.name(), to.folder(), to.name(), RENAME_NOREPLACE) == 0) {
        forgetTemporary(temporary);
        return;
      }
      error = errno;
      if (error != EINVAL && error != ENOSYS) return;
      // A file system without the exclusive rename: a second name by link, which fails when the
      // name exists, then the temporary name removed.
      error = ::linkat(from.folder(), from.name(), to.folder(), to.name(), 0) == 0 ? 0 : errno;
      if (error == 0) {
        ::unlinkat(from.folder(), from.name(), 0);
        forgetTemporary(temporary);
      }
    });
    return error;
  }

  bool removeTemporary(const std::string& temporary) override {
    bool removed = false;
    runWhileInterruptWaits([&] {
      removed = removeFile(temporary);
      forgetTemporary(temporary);
    });
    return removed;
  }

  TemporaryOwner thisRun() override { return {hostMark(), processNumber}; }
  bool runsKelbarBatch(unsigned long process) override { return runsKelbarBatchNow(process); }
};

// The end of the process: an interrupt taken holds it, so that the process ends by that signal.
std::mutex ending;
std::atomic<bool> interrupted{false};
std::function<void()> beforeTheEnd;  // the run's, set and read with `ending` held

}  // namespace

BatchDisk& systemDisk() {
  static PosixDisk disk;
  return disk;
}

FileBytes readStandardInput(std::size_t limit) {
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

FileBytes readList(const std::string& path, std::size_t limit) {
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

bool notFound(int error) { return error == ENOENT; }
bool notAFolder(int error) { return error == ENOTDIR; }
bool existsError(int error) { return error == EEXIST; }
bool diskFull(int error) { return error == ENOSPC || error == EDQUOT; }

std::string nameClashKey(const std::string& name) { return name; }

std::string systemReason(int error) { return std::strerror(error); }

void keepMemoryForReuse() {
  ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

namespace {

sigset_t watched;  // the interrupting signals this run takes (those not ignored at its start)

// Removes every temporary file not yet renamed, then ends the process by the signal, with its
// default action: the caller sees how the run ended. Called with `ending` held.
[[noreturn]] void endByInterrupt(int signal) {
  interrupted = true;
  if (beforeTheEnd) beforeTheEnd();
  removeTemporariesForGood([](const std::string& path) { removeFile(path); });
  std::signal(signal, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, signal);
  ::pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(signal);
  ::_exit(128 + signal);
}

}  // namespace

void watchInterrupts() {
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
  // Every thread keeps the signals blocked; one thread waits for them. A signal ignored at the
  // start stays ignored.
  sigemptyset(&watched);
  for (const int s : interruptSignals) {
    struct sigaction current {};
    if (::sigaction(s, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) sigaddset(&watched, s);
  }
  ::pthread_sigmask(SIG_BLOCK, &watched, nullptr);
  // The thread sees a signal come without taking it, takes the end, and only then the signal: so a
  // signal is taken by whichever of it and the process's end comes first, and ends the run then.
  const int fd = ::signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
  if (fd < 0) {
    // Without a descriptor for signals: taken as they come, the end then taken after them.
    std::thread([] {
      int signal = 0;
      while (::sigwait(&watched, &signal) != 0) {
      }
      ending.lock();
      endByInterrupt(signal);
    }).detach();
    return;
  }
  std::thread([fd] {
    for (;;) {
      pollfd watch{fd, POLLIN, 0};
      if (retrying([&] { return ::poll(&watch, 1, -1); }) <= 0) continue;
      ending.lock();  // kept from here on: a run that is ending now ends with its status, any other by this signal
      signalfd_siginfo info{};
      if (retrying([&] { return ::read(fd, &info, sizeof info); }) == static_cast<long>(sizeof info))
        endByInterrupt(static_cast<int>(info.ssi_signo));
      ending.unlock();
    }
  }).detach();
}

bool interruptTaken() { return interrupted; }

void onInterrupt(std::function<void()> action) {
  const std::lock_guard<std::mutex> held(ending);
  beforeTheEnd = std::move(action);
}

void endProcess(int status) {
  ending.lock();  // held while the process ends, so that an interrupt taken now waits for it
  // A signal that came before this end and that the signal thread has not taken yet ends the run.
  const timespec now{0, 0};
  if (const int signal = ::sigtimedwait(&watched, nullptr, &now); signal > 0) endByInterrupt(signal);
  std::fflush(nullptr);
  ::_exit(status);
}

unsigned processorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

std::string hostMark() {
  static const std::string mark = [] {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return std::string("host");
    // Eight hexadecimal digits of the name's FNV-1a hash: no '-', no '.', the same each run.
    std::uint32_t h = 2166136261u;
    for (const char* p = name; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
    char text[9];
    std::snprintf(text, sizeof text, "%08x", h);
    return std::string(text);
  }();
  return mark;
}

}  // namespace kelbar::batch
