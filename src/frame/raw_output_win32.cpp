// The writer loop on Windows: the stream's or file's handle written raw, a partial write followed
// by one for the rest. Only a failed write, or one that stores nothing, ends it early.
#include <io.h>

#include "frame/raw_output.h"
#include "frame/system_win32.h"

namespace kelbar {

WriteOutcome writeWhole(int fd, const void* bytes, std::size_t size) {
  const HANDLE handle = fd <= 2 ? standardHandle(fd) : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return {0, ERROR_INVALID_HANDLE};
  const char* next = static_cast<const char*>(bytes);
  std::size_t written = 0;
  while (written < size) {
    const std::size_t left = size - written;
    const DWORD chunk = left > 0x40000000 ? 0x40000000 : static_cast<DWORD>(left);
    DWORD n = 0;
    if (!WriteFile(handle, next + written, chunk, &n, nullptr)) return {written, static_cast<int>(GetLastError())};
    if (n == 0) return {written, 0};
    written += n;
  }
  return {written, 0};
}

void writeIgnoringResult(int stream, std::string_view bytes) { writeWhole(stream, bytes.data(), bytes.size()); }

}  // namespace kelbar
