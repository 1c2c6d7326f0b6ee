// Interrupts on POSIX: SIGINT, SIGTERM and SIGHUP remove the files this run created, then end the
// process by the same signal. Everything the handler touches is set up before it can run.
#include "frame/interrupt.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace kelbar {
namespace {

struct Watched {
  std::atomic<char*> path{nullptr};  // published last, cleared first: the handler sees a whole entry
  long handle = -1;
  dev_t device = 0;
  ino_t inode = 0;
};

// More than the unit table can ever hold open.
std::array<Watched, 32> watched;

constexpr std::array interrupting{SIGINT, SIGTERM, SIGHUP};

extern "C" void onInterrupt(int signal) {
  removeCreatedFiles();
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
  ::raise(signal);
}

}  // namespace

void installInterruptHandlers() {
  struct sigaction action {};
  action.sa_handler = &onInterrupt;
  sigemptyset(&action.sa_mask);
  for (const int s : interrupting) sigaddset(&action.sa_mask, s);  // one removal at a time
  for (const int s : interrupting) {
    struct sigaction previous {};
    // A signal ignored by whoever started the run (nohup, a background job) stays ignored.
    if (::sigaction(s, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    ::sigaction(s, &action, nullptr);
  }
}

void removeCreatedFiles() {
  for (Watched& entry : watched) {
    const char* path = entry.path.load();
    if (path == nullptr) continue;
    // Only the file this run made: never one that has taken its name since.
    struct stat st {};
    if (::lstat(path, &st) == 0 && st.st_dev == entry.device && st.st_ino == entry.inode) ::unlink(path);
  }
}

void watchCreatedFile(long handle, const std::string& path) {
  struct stat st {};
  if (::fstat(static_cast<int>(handle), &st) != 0) return;
  for (Watched& entry : watched) {
    if (entry.path.load() != nullptr) continue;
    entry.handle = handle;
    entry.device = st.st_dev;
    entry.inode = st.st_ino;
    char* copy = new char[path.size() + 1];
    std::memcpy(copy, path.c_str(), path.size() + 1);
    entry.path.store(copy);
    return;
  }
}

void forgetCreatedFile(long handle) {
  for (Watched& entry : watched) {
    if (entry.path.load() == nullptr || entry.handle != handle) continue;
    delete[] entry.path.exchange(nullptr);
  }
}

}  // namespace kelbar
