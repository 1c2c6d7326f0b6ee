// The writer loop on Windows: standard output and standard error through their stream writers
// (text on a console, the bytes as they stand elsewhere), any other descriptor by WriteFile; a
// partial write is followed by one for the rest. Only a failed write, or one that stores nothing,
// ends it early.
#include <io.h>

#include "frame/raw_output.h"
#include "frame/standard_stream_win32.h"
#include "frame/system_win32.h"

namespace kelbar {

WriteOutcome writeWhole(int fd, const void* bytes, std::size_t size) {
  const HANDLE handle = fd <= 2 ? standardHandle(fd) : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {0, ERROR_INVALID_HANDLE};
  const std::string_view all(static_cast<const char*>(bytes), size);
  std::size_t written = 0;
  while (written < size) {
    const std::string_view rest = all.substr(written, 0x40000000);
    DWORD n = 0;
    DWORD error = 0;
    if (fd == 1 || fd == 2)
      error = writeStandardStream(fd, rest, n);
    else if (!WriteFile(handle, rest.data(), static_cast<DWORD>(rest.size()), &n, nullptr))
      error = GetLastError();
    if (error != 0) return {written, static_cast<int>(error)};
    if (n == 0) return {written, 0};
    written += n;
  }
  return {written, 0};
}

void writeIgnoringResult(int stream, std::string_view bytes) { writeWhole(stream, bytes.data(), bytes.size()); }

}  // namespace kelbar
