// Direct stream writes on Windows: through the stream's writer (text on a console, bytes as they
// stand elsewhere), partial writes continued.
#include "frame/raw_output.h"
#include "frame/standard_stream_win32.h"
#include "frame/system_win32.h"

namespace kelbar {

void writeIgnoringResult(int stream, std::string_view bytes) {
  const HANDLE handle = standardHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD written = 0;
    if (writeStandardStream(stream, bytes, written) != 0 || written == 0) return;
    bytes.remove_prefix(written);
  }
}

}  // namespace kelbar
