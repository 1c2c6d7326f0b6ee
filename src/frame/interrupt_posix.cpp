// Interrupts on POSIX: the signals that end a process and that a careful program cleans up after
// (HUP, INT, QUIT, TERM, ALRM, USR1, USR2, PROF, VTALRM, XCPU, POLL) remove the files this run
// created, then end the process by the same signal with its default action (so SIGQUIT and SIGXCPU
// can still dump core). Everything the handler touches is set up before it can run.
#include "frame/interrupt.h"
#include "frame/interrupt_signals_posix.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelbar {
namespace {

// The file's directory is held open, so that the removal finds the file there even when that
// directory has been renamed or a link on the way to it changed; the names are then relative to
// it. Where it cannot be opened, they are the whole path as given, from the working directory.
struct Watched {
  std::atomic<char*> path{nullptr};  // published last, cleared first: the handler sees a whole entry
  char* aside = nullptr;             // a private name in the same directory, for the removal
  std::size_t asideLength = 0;       // of its beginning: the handler writes the rest
  int fd = -1;
  int directory = AT_FDCWD;
};

#ifdef O_PATH
constexpr int directoryFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;  // needs no read permission
#else
constexpr int directoryFlags = O_RDONLY | O_DIRECTORY | O_CLOEXEC;
#endif

// More than the unit table can ever hold open. The process's, as the signal handler that reads it
// is given nothing but the signal.
std::array<Watched, 32> watched;

sigset_t interruptingSet() {
  sigset_t set;
  sigemptyset(&set);
  for (const int s : interruptSignals) sigaddset(&set, s);
  return set;
}

// The mask a hold restores: the process's, not the hold's, since the hold's class is one for every
// system and this type is POSIX's; holds are never nested (kelbar's one thread, around one file's
// creation).
sigset_t maskBeforeHolding;

// While the handlers are being set, a signal may arrive whose disposition before this process (the
// "ignore" of nohup) is not known yet: it is only noted, and raised again once the setting is done
// unless it was ignored. The process's, as the handler's.
std::atomic<bool> installing{false};
std::atomic<std::uint32_t> arrivedWhileInstalling{0};
static_assert(std::atomic<std::uint32_t>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);
static_assert([] {
  for (const int s : interruptSignals)
    if (s >= 32) return false;
  return true;
}());

extern "C" void onInterrupt(int signal) {
  if (installing.load()) {
    arrivedWhileInstalling.fetch_or(std::uint32_t{1} << signal);
    return;
  }
  removeCreatedFiles();
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  ::sigaction(signal, &byDefault, nullptr);
  // The other interrupting signals stay blocked: a second one waits, and this one ends the process.
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Renaming that never replaces a file. Where the file system cannot promise that (EINVAL, or no
// renameat2 at all), the moving aside falls back to a plain rename once the private name is seen
// free, and the putting back to a hard link, which never replaces either.
enum class Move { done, failed, unsupported };

Move renameNoReplace(int at, const char* from, const char* to) {
#ifdef RENAME_NOREPLACE
  if (::renameat2(at, from, at, to, RENAME_NOREPLACE) == 0) return Move::done;
  return errno == EINVAL || errno == ENOSYS ? Move::unsupported : Move::failed;
#else
  (void)at, (void)from, (void)to;
  return Move::unsupported;  // a C library without renameat2 (emscripten's)
#endif
}

// The private name is .kelbar-PID-N, N the entry's place in the table. One already taken (left by
// a killed run whose process number has come back) gives way to the next form, the first with ".1"
// to ".15" added. The handler writes it in place after its beginning, allocating nothing; the
// process number is asked for only then.
constexpr int asideForms = 16;
constexpr std::size_t asideRoom = 32;  // the process number, "-", N, ".15" and the NUL

char* putDecimal(char* out, unsigned long value) {
  char digits[20];
  int n = 0;
  do digits[n++] = static_cast<char>('0' + value % 10);
  while ((value /= 10) != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

void formAside(Watched& entry, int form) {
  char* end = putDecimal(entry.aside + entry.asideLength, static_cast<unsigned long>(::getpid()));
  *end++ = '-';
  end = putDecimal(end, static_cast<unsigned long>(&entry - watched.data()));
  if (form > 0) {
    *end++ = '.';
    end = putDecimal(end, static_cast<unsigned long>(form));
  }
  *end = '\0';
}

bool moveAside(Watched& entry, const char* path) {
  for (int form = 0; form < asideForms; ++form) {
    formAside(entry, form);
    const Move move = renameNoReplace(entry.directory, path, entry.aside);
    if (move == Move::done) return true;
    if (move == Move::failed) {
      if (errno == EEXIST) continue;
      return false;
    }
    struct stat st {};
    if (::fstatat(entry.directory, entry.aside, &st, AT_SYMLINK_NOFOLLOW) == 0) continue;
    if (errno != ENOENT) return false;
    return ::renameat(entry.directory, path, entry.directory, entry.aside) == 0;
  }
  return false;
}

void putBack(const Watched& entry, const char* path) {
  if (renameNoReplace(entry.directory, entry.aside, path) != Move::unsupported) return;
  if (::linkat(entry.directory, entry.aside, entry.directory, path, 0) == 0) ::unlinkat(entry.directory, entry.aside, 0);
}

// The name is moved aside first, so that no file can take it between the test and the unlink; the
// file found there is unlinked only when it is the one open on the run's descriptor. Another file
// that had taken the name goes back under it; should yet another have taken it meanwhile, it stays
// under the private name rather than replace that one.
void removeIfCreatedHere(Watched& entry, const char* path) {
  struct stat ours {};
  if (::fstat(entry.fd, &ours) != 0 || !moveAside(entry, path)) return;
  struct stat found {};
  if (::fstatat(entry.directory, entry.aside, &found, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(found, ours)) {
    ::unlinkat(entry.directory, entry.aside, 0);
    return;
  }
  putBack(entry, path);
}

char* copyOf(const std::string& text, std::size_t room = 0) {
  char* copy = new char[text.size() + 1 + room];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

}  // namespace

// One call per signal sets the handler and tells what was there before; a signal ignored by
// whoever started the run (nohup, a background job) is then ignored again, and one that arrived in
// between was only noted (above), so it never ended the run.
void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = &onInterrupt;
  action.sa_mask = interruptingSet();  // one removal at a time; a second signal waits for its end
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  std::uint32_t ignored = 0;
  installing.store(true);
  for (const int s : interruptSignals) {
    struct sigaction previous {};
    if (::sigaction(s, &action, &previous) == 0 && previous.sa_handler == SIG_IGN) {
      ::sigaction(s, &ignore, nullptr);
      ignored |= std::uint32_t{1} << s;
    }
  }
  installing.store(false);
  const std::uint32_t arrived = arrivedWhileInstalling.exchange(0) & ~ignored;
  for (const int s : interruptSignals)
    if ((arrived & (std::uint32_t{1} << s)) != 0) ::raise(s);
}

InterruptsHeldBack::InterruptsHeldBack() {
  const sigset_t set = interruptingSet();
  ::sigprocmask(SIG_BLOCK, &set, &maskBeforeHolding);
}

InterruptsHeldBack::~InterruptsHeldBack() { ::sigprocmask(SIG_SETMASK, &maskBeforeHolding, nullptr); }

void removeCreatedFiles() {
  for (Watched& entry : watched)
    if (const char* path = entry.path.load(); path != nullptr) removeIfCreatedHere(entry, path);
}

void watchCreatedFile(long handle, const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  for (std::size_t i = 0; i < watched.size(); ++i) {
    Watched& entry = watched[i];
    if (entry.path.load() != nullptr) continue;
    const int opened = ::open(directory.empty() ? "." : directory.c_str(), directoryFlags);
    entry.directory = opened >= 0 ? opened : AT_FDCWD;
    delete[] entry.aside;
    const std::string asideStart = (opened >= 0 ? std::string() : directory) + ".kelbar-";
    entry.aside = copyOf(asideStart, asideRoom);
    entry.asideLength = asideStart.size();
    entry.fd = static_cast<int>(handle);
    entry.path.store(copyOf(opened >= 0 ? path.substr(slash == std::string::npos ? 0 : slash + 1) : path));
    return;
  }
}

void forgetCreatedFile(long handle) {
  for (Watched& entry : watched) {
    if (entry.path.load() == nullptr || entry.fd != handle) continue;
    delete[] entry.path.exchange(nullptr);
    if (entry.directory != AT_FDCWD) ::close(entry.directory);
    entry.directory = AT_FDCWD;
  }
}

}  // namespace kelbar
