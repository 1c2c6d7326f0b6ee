// File descriptor sink on Windows: one WriteFile per put on the stream's handle, bytes untranslated.
#include <io.h>

#include "console/fd_sink.h"
#include "frame/system_errors.h"
#include "frame/system_win32.h"

namespace kelbar {

ErrorCondition FdSink::put(std::string_view bytes) {
  if (bytes.empty()) return ErrorCondition::none;
  const HANDLE handle = fd_ <= 2 ? standardHandle(fd_) : reinterpret_cast<HANDLE>(_get_osfhandle(fd_));
  DWORD written = 0;
  if (!WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr))
    return writeFailureCondition(static_cast<int>(GetLastError()));
  if (written < bytes.size()) return writeFailureCondition(0);
  return ErrorCondition::none;
}

}  // namespace kelbar
