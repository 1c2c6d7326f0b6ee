// File descriptor sink on Windows: one write per put, a standard stream through its writer (text
// on a console, the bytes untranslated elsewhere), any other descriptor by WriteFile.
#include <io.h>

#include "console/fd_sink.h"
#include "frame/standard_stream_win32.h"
#include "frame/system_errors.h"
#include "frame/system_win32.h"

namespace kelbar {

ErrorCondition FdSink::put(std::string_view bytes) {
  if (bytes.empty()) return ErrorCondition::none;
  DWORD written = 0;
  if (fd_ == 1 || fd_ == 2) {
    if (const DWORD error = writeStandardStream(fd_, bytes, written); error != 0)
      return writeFailureCondition(static_cast<int>(error));
  } else {
    const HANDLE handle = fd_ == 0 ? standardHandle(0) : reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
    if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
      return writeFailureCondition(static_cast<int>(GetLastError()));
  }
  if (written < bytes.size()) return writeFailureCondition(0);
  return ErrorCondition::none;
}

}  // namespace kelbar
