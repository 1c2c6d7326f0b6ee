// POSIX: the FIFO is opened with O_NONBLOCK, which never waits; a writer is then looked for.
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include "identify/named_pipe.h"
#include "frame/retrying_posix.h"

namespace kelbar {
namespace {

// A writer already waiting in its own open is let go by this one and needs a moment to count.
constexpr int writerWaitMilliseconds = 1000;

constexpr decltype(statfs::f_type) pipeFileSystem = 0x50495045;  // Linux's PIPEFS_MAGIC

}  // namespace

NamedPipeOpening openNamedPipe(const std::string& path) {
  NamedPipeOpening result;
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return result;
  result.isFolder = S_ISDIR(st.st_mode);
  if (!S_ISFIFO(st.st_mode)) return result;
  // A pipe without a name (/dev/stdin on a pipe) opens at once, writer or not, and is read as ever.
  struct statfs fs {};
  if (::statfs(path.c_str(), &fs) == 0 && fs.f_type == pipeFileSystem) return result;
  result.isPipe = true;
  const int fd = static_cast<int>(retrying([&] { return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); }));
  if (fd < 0) {
    result.error = errno;
    return result;
  }
  // Data or a hang-up show a writer that came; after the wait, a read tells a writer that has the
  // pipe open but has written nothing yet (no data: EAGAIN) from none at all (the end: 0).
  pollfd watch{fd, POLLIN, 0};
  if (retrying([&] { return ::poll(&watch, 1, writerWaitMilliseconds); }) > 0) {
    result.writerCame = true;
  } else {
    std::byte first{};
    const long n = retrying([&] { return ::read(fd, &first, 1); });
    if (n == 1) result.taken.push_back(first);
    result.writerCame = n == 1 || (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK));
  }
  const int flags = ::fcntl(fd, F_GETFL);
  if (!result.writerCame || flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
    if (result.writerCame) result.error = errno;
    ::close(fd);
    return result;
  }
  result.fd = fd;
  return result;
}

}  // namespace kelbar
