// The system's file system on Windows: CreateFileW and friends, names in UTF-16 at every call.
// Handles are kept as C runtime descriptors, so that a unit holds a small number on every system;
// descriptors 0 to 2 are the standard handles.
#include <fcntl.h>
#include <io.h>

#include <algorithm>

#include "frame/interrupt.h"
#include "frame/raw_output.h"
#include "frame/system_win32.h"
#include "units/file_system.h"

namespace kelbar {
namespace {

HANDLE handleOf(int fd) {
  return fd <= 2 ? standardHandle(fd) : reinterpret_cast<HANDLE>(_get_osfhandle(fd));
}

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Why an existing file cannot take the place of a new one: refused access when this process may
// not write it, else simply that it exists.
DWORD existingFileError(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return ERROR_FILE_EXISTS;
  if ((attributes & FILE_ATTRIBUTE_READONLY) != 0) return ERROR_ACCESS_DENIED;
  // Opened for writing and closed at once, nothing of the file changes.
  const HANDLE probe = CreateFileW(path.c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  if (probe == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION ? error : ERROR_FILE_EXISTS;
  }
  CloseHandle(probe);
  return ERROR_FILE_EXISTS;
}

class Win32FileSystem final : public FileSystem {
 public:
  SystemResult open(const std::string& path, Access access, bool createNew) override {
    const std::optional<std::wstring> name = toWide(path);
    if (!name) return {0, ERROR_NO_UNICODE_TRANSLATION};
    const std::wstring wide = systemPathName(*name);
    DWORD desired = access == Access::readWrite  ? GENERIC_READ | GENERIC_WRITE
                    : access == Access::readOnly ? GENERIC_READ
                                                 : GENERIC_WRITE;
    if (createNew) desired |= DELETE;  // so that an interrupt can remove it through this handle
    // An interrupt between the creation and the record would leave the file behind.
    const InterruptsHeldBack held;
    // No sharing restriction is asked: other programs may read the files while they are open.
    const HANDLE handle = CreateFileW(wide.c_str(), desired, shareAll, nullptr, createNew ? CREATE_NEW : OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      DWORD error = GetLastError();
      const bool existed = createNew && error == ERROR_FILE_EXISTS;
      if (existed && access != Access::readOnly) error = existingFileError(wide);
      return {0, static_cast<int>(error), existed};
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle), _O_BINARY);
    if (fd < 0) {
      CloseHandle(handle);
      return {0, ERROR_TOO_MANY_OPEN_FILES};
    }
    if (createNew) watchCreatedFile(fd, path);
    return {fd, 0};
  }

  SystemResult read(int fd, std::byte* buffer, std::size_t size) override {
    DWORD n = 0;
    if (!ReadFile(handleOf(fd), buffer, static_cast<DWORD>(size), &n, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has gone has simply ended.
      if (error == ERROR_BROKEN_PIPE || error == ERROR_HANDLE_EOF) return {0, 0};
      return {0, static_cast<int>(error)};
    }
    return {static_cast<long>(n), 0};
  }

  SystemResult write(int fd, const std::byte* buffer, std::size_t size) override {
    // CON, USER, ERR (descriptors 1 and 2) go through their stream writers: a console gets text,
    // as the program's own lines do.
    const WriteOutcome outcome = writeWhole(fd, buffer, size);
    if (outcome.error != 0) return {0, outcome.error};
    return {static_cast<long>(outcome.written), 0};
  }

  SystemResult rewind(int fd) override {
    const HANDLE handle = handleOf(fd);
    // A pipe or a character device has no start to go back to; positioning one would not fail.
    if (GetFileType(handle) != FILE_TYPE_DISK) return {0, ERROR_SEEK_ON_DEVICE};
    LARGE_INTEGER start{};
    if (!SetFilePointerEx(handle, start, nullptr, FILE_BEGIN)) return {0, static_cast<int>(GetLastError())};
    return {};
  }

  SystemResult close(int fd) override {
    forgetCreatedFile(fd);  // closed, the file is kept whatever happens next
    if (_close(fd) != 0) {
      const DWORD error = GetLastError();
      return {0, static_cast<int>(error != 0 ? error : ERROR_INVALID_HANDLE)};
    }
    return {};
  }

  // The volume and file index tell a file that took the name; the change time moves with every
  // write, also one that put the modification time back.
  std::optional<FileState> fileState(int fd) override {
    const HANDLE handle = handleOf(fd);
    BY_HANDLE_FILE_INFORMATION info{};
    FILE_BASIC_INFO basic{};
    if (!GetFileInformationByHandle(handle, &info) ||
        !GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic))
      return std::nullopt;  // a pipe or a device, which has none of these
    const auto join = [](DWORD high, DWORD low) { return (std::uint64_t{high} << 32) | low; };
    return FileState{info.dwVolumeSerialNumber, join(info.nFileIndexHigh, info.nFileIndexLow),
                     join(info.nFileSizeHigh, info.nFileSizeLow), basic.LastWriteTime.QuadPart, basic.ChangeTime.QuadPart};
  }

  bool recentlyChanged(const FileState& state) override {
    FILETIME now{};
    GetSystemTimePreciseAsFileTime(&now);
    const std::int64_t ticks = static_cast<std::int64_t>((std::uint64_t{now.dwHighDateTime} << 32) | now.dwLowDateTime);
    return std::max(state.modified, state.changed) > ticks - 20'000'000;  // 2 s in 100 ns units
  }

  std::string currentDirectory() override {
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    std::wstring path(size, L'\0');
    const DWORD n = GetCurrentDirectoryW(size, path.data());
    if (n == 0 || n >= size) return {};
    path.resize(n);
    return toUtf8(path).value_or("");
  }

  // The system forms the full path (drive letters, UNC paths, both separators); it is then
  // upper-cased, since Windows ignores letter case in every script.
  std::string fullPathName(const std::string& name) override {
    const std::optional<std::wstring> wide = toWide(name);
    if (!wide) return {};
    const DWORD size = GetFullPathNameW(wide->c_str(), 0, nullptr, nullptr);
    if (size == 0) return {};
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(wide->c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size) return {};
    full.resize(n);
    CharUpperBuffW(full.data(), static_cast<DWORD>(full.size()));
    return toUtf8(full).value_or("");
  }
};

}  // namespace

FileSystem& systemFileSystem() {
  static Win32FileSystem fs;
  return fs;
}

}  // namespace kelbar
