// Long paths, a folder at a time.
#include "batch/path_at_linux.h"

#include <climits>
#include <cerrno>

#include "frame/retrying_posix.h"

namespace kelbar::batch {

// Well below PATH_MAX: a path this long is taken whole by every call.
constexpr std::size_t wholePathLimit = PATH_MAX / 2;

PathAt::PathAt(const std::string& whole) {
  if (whole.size() < wholePathLimit) {
    name_ = whole;
    return;
  }
  std::string path = whole;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  // The folders in pieces each short enough to be opened from the one before.
  std::size_t start = 0;
  if (path.front() == '/') {
    folder_ = static_cast<int>(retrying([] { return ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    start = 1;
  }
  const std::size_t last = path.find_last_of('/');
  while (folder_ != -1 && start < last) {
    std::size_t end = start;
    // As many whole components as fit in one piece.
    for (std::size_t next; (next = path.find('/', end + 1)) != std::string::npos && next <= last &&
                           next - start < wholePathLimit;)
      end = next;
    if (end == start) end = path.find('/', start + 1);  // one component, however long: the call says
    const std::string piece = path.substr(start, end - start);
    const int from = folder_;
    const int opened =
        static_cast<int>(retrying([&] { return ::openat(from, piece.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC); }));
    if (opened < 0) error_ = errno;
    if (from != AT_FDCWD) ::close(from);
    folder_ = opened < 0 ? -1 : opened;
    start = end + 1;
  }
  if (folder_ == -1 && error_ == 0) error_ = errno;
  name_ = path.substr(last + 1);
}

PathAt::~PathAt() {
  if (folder_ >= 0) ::close(folder_);
}

}  // namespace kelbar::batch
