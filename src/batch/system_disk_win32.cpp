// kelbar-batch's disk on Windows: Win32 calls, names in UTF-16 at every call. Every file and
// folder is reached through its full \\?\ path, formed from the full path of its folder and its own
// name as it stands, so that a name such as aux.wth or com1.wth, found in a folder or named, is the
// file of that name and never the device, and so that no path is too long.
#include <windows.h>

#include <atomic>
#include <optional>

#include "batch/batch_disk.h"
#include "batch/temporary_files.h"
#include "frame/system_win32.h"

namespace kelbar::batch {
namespace {

constexpr DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// The full path of a name as the system forms it (drive, current folder, "." and ".."); empty
// when it cannot.
std::wstring fullPathOf(const std::wstring& name) {
  const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0) return {};
  std::wstring full(size, L'\0');
  const DWORD n = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  if (n == 0 || n >= size) return {};
  full.resize(n);
  return full;
}

// The \\?\ path of a name. Only the folder part goes through the system's forming of full paths,
// which would take a last component such as aux.wth for the device AUX; the last component is then
// added as it stands. A \\?\ or \\.\ path is taken as it stands.
std::optional<std::wstring> diskPath(const std::string& path, DWORD& error) {
  const std::optional<std::wstring> wide = toWide(path);
  if (!wide || wide->empty()) {
    error = wide ? ERROR_INVALID_NAME : ERROR_NO_UNICODE_TRANSLATION;
    return std::nullopt;
  }
  if (wide->starts_with(L"\\\\?\\") || wide->starts_with(L"\\\\.\\")) return *wide;
  std::size_t start = wide->size();
  while (start > 0 && !isSeparator((*wide)[start - 1]) && !(start == 2 && (*wide)[1] == L':')) --start;
  const std::wstring last = wide->substr(start);
  std::wstring full;
  if (last.empty() || last == L"." || last == L"..") {
    full = fullPathOf(*wide);  // a folder, whose name is no device's
  } else {
    full = fullPathOf(start == 0 ? std::wstring(L".") : wide->substr(0, start));
    if (!full.empty()) full += (isSeparator(full.back()) ? L"" : L"\\") + last;
  }
  if (full.empty()) {
    error = GetLastError() != 0 ? GetLastError() : ERROR_INVALID_NAME;
    return std::nullopt;
  }
  return withLongPathPrefix(full);
}

std::wstring joined(const std::wstring& folder, const std::wstring& name) {
  return folder.empty() || isSeparator(folder.back()) ? folder + name : folder + L"\\" + name;
}

// The file or folder a path reaches, links followed; INVALID_HANDLE_VALUE and error when none.
HANDLE openForInformation(const std::wstring& path, DWORD& error) {
  const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                    FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) error = GetLastError();
  return handle;
}

EntryKind kindOfWide(const std::wstring& path, DWORD& error) {
  const HANDLE handle = openForInformation(path, error);
  if (handle == INVALID_HANDLE_VALUE) return EntryKind::missing;
  BY_HANDLE_FILE_INFORMATION info{};
  EntryKind kind = EntryKind::other;
  if (GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info))
    kind = (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::folder : EntryKind::file;
  CloseHandle(handle);
  return kind;
}

std::atomic<unsigned> temporaryCount{0};

BOOL WINAPI onControl(DWORD event) {
  if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
    removeTemporariesForGood([](const std::string& path) {
      DWORD error = 0;
      if (const auto wide = diskPath(path, error)) DeleteFileW(wide->c_str());
    });
  }
  return FALSE;  // the system's own handler then ends the process, as it ends kelbar
}

}  // namespace

EntryKind kindOf(const std::string& path, int& error) {
  DWORD e = 0;
  const std::optional<std::wstring> wide = diskPath(path, e);
  const EntryKind kind = wide ? kindOfWide(*wide, e) : EntryKind::missing;
  if (kind == EntryKind::missing) error = static_cast<int>(e);
  return kind;
}

std::optional<std::vector<FolderEntry>> listFolder(const std::string& path, int& error) {
  DWORD e = 0;
  const std::optional<std::wstring> folder = diskPath(path, e);
  if (!folder) {
    error = static_cast<int>(e);
    return std::nullopt;
  }
  WIN32_FIND_DATAW data;
  const HANDLE search = FindFirstFileExW(joined(*folder, L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (search == INVALID_HANDLE_VALUE) {
    error = static_cast<int>(GetLastError());
    return std::nullopt;
  }
  std::vector<FolderEntry> entries;
  do {
    const std::wstring name = data.cFileName;
    if (name == L"." || name == L"..") continue;
    const std::optional<std::string> utf8 = toUtf8(name);
    if (!utf8) continue;  // a name no UTF-8 can hold is no name a command line can give either
    const bool directory = (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    EntryKind kind = directory ? EntryKind::folder : EntryKind::file;
    if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
      // A link or junction to a folder is not walked, so no loop is; a link to a file is the file.
      DWORD ignored = 0;
      kind = directory ? EntryKind::linkedFolder : kindOfWide(joined(*folder, name), ignored);
      if (kind == EntryKind::folder) kind = EntryKind::linkedFolder;
    }
    entries.push_back({*utf8, kind});
  } while (FindNextFileW(search, &data));
  const DWORD ended = GetLastError();
  FindClose(search);
  if (ended != ERROR_NO_MORE_FILES) {
    error = static_cast<int>(ended);
    return std::nullopt;
  }
  return entries;
}

std::optional<std::uint64_t> identityOf(const std::string& path) {
  DWORD error = 0;
  const std::optional<std::wstring> wide = diskPath(path, error);
  if (!wide) return std::nullopt;
  const HANDLE handle = openForInformation(*wide, error);
  if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool known = GetFileInformationByHandle(handle, &info) != 0;
  CloseHandle(handle);
  if (!known) return std::nullopt;
  const std::uint64_t index = (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  return (static_cast<std::uint64_t>(info.dwVolumeSerialNumber) << 40) ^ index;
}

namespace {

void readAll(HANDLE handle, std::size_t limit, FileBytes& result) {
  std::byte chunk[65536];
  for (;;) {
    DWORD n = 0;
    if (!ReadFile(handle, chunk, sizeof chunk, &n, nullptr)) {
      const DWORD error = GetLastError();
      // A pipe whose writer has gone has simply ended.
      if (error != ERROR_BROKEN_PIPE && error != ERROR_HANDLE_EOF) result.error = static_cast<int>(error);
      break;
    }
    if (n == 0) break;
    if (result.bytes.size() + n > limit) {
      result.tooLarge = true;
      result.bytes.clear();
      break;
    }
    result.bytes.insert(result.bytes.end(), chunk, chunk + n);
  }
}

}  // namespace

FileBytes readStandardInput(std::size_t limit) {
  FileBytes result;
  const HANDLE input = standardHandle(0);
  if (input == nullptr || input == INVALID_HANDLE_VALUE) return result;  // no input: nothing in it
  readAll(input, limit, result);
  return result;
}

FileBytes readWholeFile(const std::string& path, std::size_t limit) {
  FileBytes result;
  DWORD error = 0;
  const std::optional<std::wstring> wide = diskPath(path, error);
  const HANDLE handle = wide ? CreateFileW(wide->c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr)
                             : INVALID_HANDLE_VALUE;
  if (handle == INVALID_HANDLE_VALUE) {
    result.error = static_cast<int>(wide ? GetLastError() : error);
    result.openFailed = true;
    return result;
  }
  // Only a file on disk: a \\.\ name of a device or a pipe is not read.
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    CloseHandle(handle);
    result.error = ERROR_INVALID_NAME;
    result.openFailed = true;
    return result;
  }
  LARGE_INTEGER size{};
  if (GetFileSizeEx(handle, &size) && static_cast<std::uint64_t>(size.QuadPart) <= limit)
    result.bytes.reserve(static_cast<std::size_t>(size.QuadPart));
  readAll(handle, limit, result);
  CloseHandle(handle);
  return result;
}

bool notFound(int error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

bool diskFull(int error) {
  return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL;
}

int makeFolder(const std::string& path) {
  DWORD error = 0;
  const std::optional<std::wstring> wide = diskPath(path, error);
  if (!wide) return static_cast<int>(error);
  if (CreateDirectoryW(wide->c_str(), nullptr)) return 0;
  error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS && kindOfWide(*wide, error) == EntryKind::folder) return 0;
  return static_cast<int>(error == ERROR_ALREADY_EXISTS ? ERROR_FILE_EXISTS : error);
}

Temporary writeTemporary(const std::string& folder, const std::string& name, const std::vector<std::byte>& bytes) {
  Temporary t;
  HANDLE handle = INVALID_HANDLE_VALUE;
  // A name no other run can have: this process's number and a count, tried again when taken.
  for (int attempt = 0; attempt < 100 && handle == INVALID_HANDLE_VALUE; ++attempt) {
    const std::string path = folder + (folder.empty() || folder.back() == '\\' || folder.back() == '/' ? "" : "\\") +
                             "." + name + ".kelbar-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(temporaryCount++) + ".tmp";
    DWORD error = 0;
    const std::optional<std::wstring> wide = diskPath(path, error);
    if (!wide) {
      t.error = static_cast<int>(error);
      return t;
    }
    withTemporariesHeld([&] {
      handle = CreateFileW(wide->c_str(), GENERIC_WRITE, shareAll, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
      error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
      if (handle != INVALID_HANDLE_VALUE) recordTemporary(path);
    });
    if (handle != INVALID_HANDLE_VALUE) t.path = path;
    if (handle == INVALID_HANDLE_VALUE && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
      t.error = static_cast<int>(error);
      return t;
    }
  }
  if (handle == INVALID_HANDLE_VALUE) {
    t.error = ERROR_FILE_EXISTS;
    return t;
  }
  std::size_t written = 0;
  while (written < bytes.size() && t.error == 0) {
    const std::size_t rest = bytes.size() - written;
    const DWORD size = rest > 0x40000000 ? 0x40000000 : static_cast<DWORD>(rest);
    DWORD n = 0;
    if (!WriteFile(handle, bytes.data() + written, size, &n, nullptr))
      t.error = static_cast<int>(GetLastError());
    else if (n == 0)
      t.error = ERROR_DISK_FULL;  // a write that stores nothing: no room for the rest
    written += n;
  }
  if (!CloseHandle(handle) && t.error == 0) t.error = static_cast<int>(GetLastError());
  if (t.error != 0) {
    removeTemporary(t.path);
    t.path.clear();
  }
  return t;
}

int renameWithoutReplacing(const std::string& temporary, const std::string& path) {
  DWORD error = 0;
  const std::optional<std::wstring> from = diskPath(temporary, error);
  const std::optional<std::wstring> to = from ? diskPath(path, error) : std::nullopt;
  if (!to) return static_cast<int>(error);
  withTemporariesHeld([&] {
    // Without MOVEFILE_REPLACE_EXISTING: an existing name makes it fail, and is left as it is.
    if (MoveFileExW(from->c_str(), to->c_str(), 0)) {
      forgetTemporary(temporary);
      return;
    }
    error = GetLastError();
  });
  return static_cast<int>(error);
}

bool existsError(int error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }

void removeTemporary(const std::string& temporary) {
  DWORD error = 0;
  const std::optional<std::wstring> wide = diskPath(temporary, error);
  withTemporariesHeld([&] {
    if (wide) DeleteFileW(wide->c_str());
    forgetTemporary(temporary);
  });
}

// The Windows heap under malloc has no setting like glibc's trim and mmap thresholds: it keeps
// blocks of a file's size (well below the size it maps by itself) in its own segments.
void keepMemoryForReuse() {}

void watchInterrupts() { SetConsoleCtrlHandler(&onControl, TRUE); }

std::string systemReason(int error) {
  wchar_t* text = nullptr;
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, static_cast<DWORD>(error), 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::wstring reason = n > 0 && text != nullptr ? std::wstring(text, n) : std::wstring();
  if (text != nullptr) LocalFree(text);
  // A sentence of its own in the system's words; here it goes into one of ours.
  while (!reason.empty() && (reason.back() == L'\r' || reason.back() == L'\n' || reason.back() == L' ' ||
                             reason.back() == L'.'))
    reason.pop_back();
  const std::optional<std::string> utf8 = toUtf8(reason);
  if (!utf8 || utf8->empty()) return "Windows error " + std::to_string(static_cast<DWORD>(error));
  return *utf8;
}

unsigned processorCount() {
  const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
  return n == 0 ? 1 : static_cast<unsigned>(n);
}

}  // namespace kelbar::batch
