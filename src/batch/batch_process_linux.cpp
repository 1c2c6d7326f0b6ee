// kelbar-batch's process on Linux: its signals (taken by a descriptor of Linux's own, signalfd),
// its memory (glibc's thresholds), its open files and the machine's name.
#include <malloc.h>
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <mutex>
#include <thread>

#include "batch/batch_process.h"
#include "batch/system_disk.h"
#include "batch/temporary_files.h"
#include "frame/interrupt_signals_posix.h"
#include "frame/retrying_posix.h"

namespace kelbar::batch {
namespace {

// The end of the process: an interrupt taken holds it, so that the process ends by that signal.
// The process's, as the signal thread, which is no run's, reads them.
std::mutex ending;
std::atomic<bool> interrupted{false};
std::function<void()> beforeTheEnd;  // the run's, set and read with `ending` held

// The interrupting signals this run takes (those not ignored at its start): the process's, as
// signals are.
sigset_t watched;

// Removes every temporary file not yet renamed, then ends the process by the signal, with its
// default action: the caller sees how the run ended. Called with `ending` held.
[[noreturn]] void endByInterrupt(int signal) {
  interrupted = true;
  if (beforeTheEnd) beforeTheEnd();
  removeTemporariesForGood(removeHeldTemporary);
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

void keepMemoryForReuse() {
  ::mallopt(M_TRIM_THRESHOLD, 512 << 20);
  ::mallopt(M_MMAP_THRESHOLD, 32 << 20);
}

std::size_t openFilesLimit() {
  // Raised once: the limit is the process's.
  static const std::size_t limit = [] {
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0) return std::size_t{1024};
    const rlim_t wanted = files.rlim_max == RLIM_INFINITY ? 65536 : std::min<rlim_t>(files.rlim_max, 65536);
    if (files.rlim_cur != RLIM_INFINITY && files.rlim_cur < wanted) {
      const rlim_t before = files.rlim_cur;
      files.rlim_cur = wanted;
      if (::setrlimit(RLIMIT_NOFILE, &files) != 0) files.rlim_cur = before;
    }
    return files.rlim_cur == RLIM_INFINITY ? std::size_t{65536} : static_cast<std::size_t>(files.rlim_cur);
  }();
  return limit;
}

unsigned processorCount() {
  const unsigned n = std::thread::hardware_concurrency();
  return n == 0 ? 1 : n;
}

std::string machineName() {
  char name[256] = {};
  return ::gethostname(name, sizeof name - 1) == 0 ? std::string(name) : std::string();
}

}  // namespace kelbar::batch
