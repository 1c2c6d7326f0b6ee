// The report's file on Windows: a handle of its own, opened by the name's UTF-16, each row handed
// to the system as it comes.
#include <windows.h>

#include "batch/report_file.h"
#include "frame/system_win32.h"

namespace kelbar::batch {
namespace {

HANDLE handleOf(std::intptr_t handle) { return reinterpret_cast<HANDLE>(handle); }

}  // namespace

ReportFile::ReportFile(const std::string& path) {
  const std::optional<std::wstring> wide = toWide(path);
  if (!wide || wide->empty()) {
    openError_ = ERROR_INVALID_NAME;
    return;
  }
  const HANDLE handle = CreateFileW(systemPathName(*wide).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (handle != INVALID_HANDLE_VALUE)
    handle_ = reinterpret_cast<std::intptr_t>(handle);
  else
    openError_ = static_cast<int>(GetLastError());
}

ReportFile::~ReportFile() { close(); }

int ReportFile::write(std::string_view text) {
  if (handle_ == -1) return ERROR_INVALID_HANDLE;
  while (!text.empty()) {
    const DWORD size = text.size() > 0x40000000 ? 0x40000000 : static_cast<DWORD>(text.size());
    DWORD n = 0;
    if (!WriteFile(handleOf(handle_), text.data(), size, &n, nullptr)) return static_cast<int>(GetLastError());
    if (n == 0) return ERROR_DISK_FULL;  // a write that stores nothing: no room for the rest
    text.remove_prefix(n);
  }
  return 0;
}

int ReportFile::close() {
  if (handle_ == -1) return 0;
  const bool closed = CloseHandle(handleOf(handle_));
  handle_ = -1;
  return closed ? 0 : static_cast<int>(GetLastError());
}

}  // namespace kelbar::batch
