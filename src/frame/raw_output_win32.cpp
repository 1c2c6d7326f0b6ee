// Direct stream writes on Windows: the standard handle written raw, partial writes continued.
#include "frame/raw_output.h"
#include "frame/system_win32.h"

namespace kelbar {

void writeIgnoringResult(int stream, std::string_view bytes) {
  const HANDLE handle = standardHandle(stream);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  while (!bytes.empty()) {
    DWORD written = 0;
    const DWORD size = bytes.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(bytes.size());
    if (!WriteFile(handle, bytes.data(), size, &written, nullptr) || written == 0) return;
    bytes.remove_prefix(written);
  }
}

}  // namespace kelbar
