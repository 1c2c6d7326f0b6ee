// The report's file on POSIX: a descriptor of its own, each row handed to the system as it comes.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "batch/report_file.h"
#include "frame/raw_output.h"
#include "frame/retrying_posix.h"

namespace kelbar::batch {

ReportFile::ReportFile(const std::string& path)
    : handle_(retrying([&] { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666); })) {
  if (handle_ < 0) {
    handle_ = -1;
    openError_ = errno;
  }
}

ReportFile::~ReportFile() { close(); }

int ReportFile::write(std::string_view text) {
  if (handle_ == -1) return EBADF;
  const WriteOutcome written = writeWhole(static_cast<int>(handle_), text.data(), text.size());
  // A write that stores nothing: a device with no room left.
  return written.error != 0 ? written.error : written.written < text.size() ? ENOSPC : 0;
}

int ReportFile::close() {
  if (handle_ == -1) return 0;
  const int closed = ::close(static_cast<int>(handle_));
  handle_ = -1;
  return closed == 0 || errno == EINTR ? 0 : errno;
}

}  // namespace kelbar::batch
