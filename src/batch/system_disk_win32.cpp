// kelbar-batch's disk on Windows: Win32 calls, names in UTF-16 at every call. Every file and
// folder is reached through its full \\?\ path, formed from the full path of its folder and its own
// name as it stands, so that a name such as aux.wth or com1.wth, found in a folder or named, is the
// file of that name and never the device, and so that no path is too long.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <vector>

#include "batch/report_file.h"
#include "batch/system_disk.h"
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

// A temporary file is opened by its run for writing and deleting and shared for reading only: from
// its creation until its rename no other process can delete it or rename it, and what tells a
// killed run's file is that it can be opened for deleting.
constexpr DWORD heldAccess = GENERIC_WRITE | DELETE;
constexpr DWORD heldSharing = FILE_SHARE_READ;

// The file is deleted once its last handle closes.
bool deleteThrough(HANDLE handle) {
  FILE_DISPOSITION_INFO disposition{};
  disposition.DeleteFile = TRUE;
  return SetFileInformationByHandle(handle, FileDispositionInfo, &disposition, sizeof disposition) != 0;
}

// Renames the file of the handle to the path when no file has that name; 0 or the error.
DWORD renameThrough(HANDLE handle, const std::wstring& to) {
  const std::size_t size = sizeof(FILE_RENAME_INFO) + to.size() * sizeof(wchar_t);
  std::vector<std::uint64_t> buffer((size + sizeof(std::uint64_t) - 1) / sizeof(std::uint64_t), 0);  // aligned
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(to.size() * sizeof(wchar_t));
  std::memcpy(info->FileName, to.c_str(), (to.size() + 1) * sizeof(wchar_t));
  return SetFileInformationByHandle(handle, FileRenameInfo, info, static_cast<DWORD>(size)) ? 0 : GetLastError();
}

FileIdentity identityOfInformation(const BY_HANDLE_FILE_INFORMATION& info) {
  return {info.dwVolumeSerialNumber, (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// What shows that a file was changed: which file, its size and its last write time.
bool sameState(const BY_HANDLE_FILE_INFORMATION& a, const BY_HANDLE_FILE_INFORMATION& b) {
  return identityOfInformation(a) == identityOfInformation(b) && a.nFileSizeHigh == b.nFileSizeHigh &&
         a.nFileSizeLow == b.nFileSizeLow && a.ftLastWriteTime.dwLowDateTime == b.ftLastWriteTime.dwLowDateTime &&
         a.ftLastWriteTime.dwHighDateTime == b.ftLastWriteTime.dwHighDateTime;
}

// A last write or change this close to the start of a reading, or later, does not show that the
// file is done with (a folder's files copied a moment ago all have one): 2 s in 100 ns units.
constexpr std::int64_t recentTicks = 20'000'000;

// The file's last write and change times into the result, and whether they are recent.
bool recentlyStamped(HANDLE handle, const FILETIME& started, FileBytes& result) {
  FILE_BASIC_INFO basic{};
  if (!GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic)) return true;
  result.modifiedAt = basic.LastWriteTime.QuadPart;
  result.changedAt = basic.ChangeTime.QuadPart;
  const std::int64_t now = static_cast<std::int64_t>((std::uint64_t{started.dwHighDateTime} << 32) | started.dwLowDateTime);
  return std::max(basic.LastWriteTime.QuadPart, basic.ChangeTime.QuadPart) > now - recentTicks;
}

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

class Win32Disk final : public BatchDisk {
 public:
  EntryKind kindOf(const std::string& path, int& error) override {
    DWORD e = 0;
    const std::optional<std::wstring> wide = diskPath(path, e);
    const EntryKind kind = wide ? kindOfWide(*wide, e) : EntryKind::missing;
    if (kind != EntryKind::missing) return kind;
    error = static_cast<int>(e);
    return notFound(error) || notAFolder(error) ? EntryKind::missing : EntryKind::unknown;
  }

  std::optional<std::vector<FolderEntry>> listFolder(const std::string& path, int& error) override {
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
      FolderEntry entry{*utf8, directory ? EntryKind::folder : EntryKind::file, {}};
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
        // A link or junction to a folder is not walked, so no loop is; a link to a file is the file.
        DWORD ignored = 0;
        entry.kind = directory ? EntryKind::linkedFolder : kindOfWide(joined(*folder, name), ignored);
        if (entry.kind == EntryKind::folder) entry.kind = EntryKind::linkedFolder;
        entry.what = entry.kind == EntryKind::missing ? "a link to nothing" : "a link to something that is not a file";
      }
      entries.push_back(std::move(entry));
    } while (FindNextFileW(search, &data));
    const DWORD ended = GetLastError();
    FindClose(search);
    if (ended != ERROR_NO_MORE_FILES) {
      error = static_cast<int>(ended);
      return std::nullopt;
    }
    return entries;
  }

  std::optional<FileIdentity> identityOf(const std::string& path) override {
    DWORD error = 0;
    const std::optional<std::wstring> wide = diskPath(path, error);
    if (!wide) return std::nullopt;
    const HANDLE handle = openForInformation(*wide, error);
    if (handle == INVALID_HANDLE_VALUE) return std::nullopt;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known = GetFileInformationByHandle(handle, &info) != 0;
    CloseHandle(handle);
    if (!known) return std::nullopt;
    return identityOfInformation(info);
  }

  FileBytes readWholeFile(const std::string& path, std::size_t limit) override { return read(path, limit, false); }
  FileBytes readInput(const std::string& path, std::size_t limit) override { return read(path, limit, true); }

  FileBytes read(const std::string& path, std::size_t limit, bool input) {
    FileBytes result;
    FILETIME started{};
    GetSystemTimePreciseAsFileTime(&started);
    DWORD error = 0;
    const std::optional<std::wstring> wide = diskPath(path, error);
    const HANDLE handle = wide ? CreateFileW(wide->c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING,
                                             FILE_FLAG_SEQUENTIAL_SCAN | FILE_FLAG_BACKUP_SEMANTICS, nullptr)
                               : INVALID_HANDLE_VALUE;
    if (handle == INVALID_HANDLE_VALUE) {
      result.error = static_cast<int>(wide ? GetLastError() : error);
      result.openFailed = true;
      return result;
    }
    // Only a file on disk: a \\.\ name of a device or a pipe is not read, nor a folder.
    BY_HANDLE_FILE_INFORMATION before{};
    const bool disk = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &before);
    if (!disk || (before.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
      CloseHandle(handle);
      result.error = disk ? ERROR_ACCESS_DENIED : ERROR_INVALID_NAME;
      result.openFailed = true;
      result.isFolder = disk;
      return result;
    }
    result.identity = identityOfInformation(before);
    result.recent = input && recentlyStamped(handle, started, result);
    // Read through a handle that lets no other program open the file for writing meanwhile, and
    // that cannot be had while one holds it open for writing: the bytes are then one state of it.
    const HANDLE only = result.recent ? CreateFileW(wide->c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE,
                                                    nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)
                                      : INVALID_HANDLE_VALUE;
    if (result.recent && only == INVALID_HANDLE_VALUE) {
      result.beingWritten = GetLastError() == ERROR_SHARING_VIOLATION;
      result.changed = !result.beingWritten;  // it went, or became something else, since the first opening
      CloseHandle(handle);
      return result;
    }
    BY_HANDLE_FILE_INFORMATION reopened{};
    if (only != INVALID_HANDLE_VALUE &&
        (!GetFileInformationByHandle(only, &reopened) || identityOfInformation(reopened) != *result.identity)) {
      result.changed = true;
      CloseHandle(only);
      CloseHandle(handle);
      return result;
    }
    const std::uint64_t size = (static_cast<std::uint64_t>(before.nFileSizeHigh) << 32) | before.nFileSizeLow;
    if (size <= limit) result.bytes.reserve(static_cast<std::size_t>(size));
    readAll(only != INVALID_HANDLE_VALUE ? only : handle, limit, result);
    if (only != INVALID_HANDLE_VALUE) CloseHandle(only);
    if (result.error == 0) {
      // Written to while it was read, or replaced under its name: the bytes may mix two files.
      BY_HANDLE_FILE_INFORMATION after{};
      result.changed = !GetFileInformationByHandle(handle, &after) || !sameState(before, after);
      if (!result.changed) {
        const HANDLE named = openForInformation(*wide, error);
        BY_HANDLE_FILE_INFORMATION now{};
        result.changed = named == INVALID_HANDLE_VALUE || !GetFileInformationByHandle(named, &now) || !sameState(before, now);
        if (named != INVALID_HANDLE_VALUE) CloseHandle(named);
      }
    }
    CloseHandle(handle);
    return result;
  }

  bool isLinkToNothing(const std::string& path) override {
    // The attributes of the name itself: a link is not followed here.
    DWORD error = 0;
    const std::optional<std::wstring> wide = diskPath(path, error);
    if (!wide) return false;
    const DWORD attributes = GetFileAttributesW(wide->c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  }

  int makeFolder(const std::string& path) override {
    DWORD error = 0;
    const std::optional<std::wstring> wide = diskPath(path, error);
    if (!wide) return static_cast<int>(error);
    if (CreateDirectoryW(wide->c_str(), nullptr)) return 0;
    error = GetLastError();
    if (error == ERROR_ALREADY_EXISTS) return kindOfWide(*wide, error) == EntryKind::folder ? 0 : ERROR_DIRECTORY;
    return static_cast<int>(error);
  }

  Temporary writeTemporary(const std::string& folder, const std::vector<std::byte>& bytes) override {
    Temporary t;
    HANDLE handle = INVALID_HANDLE_VALUE;
    // A name no other run can have: this machine, this process and a count, tried again when taken.
    // Hidden while it exists: a leading dot hides nothing on Windows.
    t.error = names_.tryEach([&](const std::string& name) {
      const bool ended = folder.empty() || folder.back() == '\\' || folder.back() == '/';
      const std::string path = folder + (ended ? "" : "\\") + name;
      DWORD error = 0;
      const std::optional<std::wstring> wide = diskPath(path, error);
      if (!wide) return static_cast<int>(error);
      runWhileInterruptWaits([&] {
        handle = CreateFileW(wide->c_str(), heldAccess, heldSharing, nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
        error = handle == INVALID_HANDLE_VALUE ? GetLastError() : 0;
        if (handle != INVALID_HANDLE_VALUE) recordTemporary(path, reinterpret_cast<HeldFile>(handle));
      });
      if (handle == INVALID_HANDLE_VALUE)
        return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS ? TemporaryNames::taken : static_cast<int>(error);
      t.path = path;
      return 0;
    });
    if (t.error != 0) return t;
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
    if (t.error != 0) {
      removeTemporary(t.path);
      t.path.clear();
    }
    return t;
  }

  int renameWithoutReplacing(const std::string& temporary, const std::string& path) override {
    DWORD error = 0;
    const std::optional<std::wstring> to = diskPath(path, error);
    if (!to) return static_cast<int>(error);
    std::optional<HeldFile> held;
    runWhileInterruptWaits([&] {
      const std::optional<HeldFile> mine = heldTemporary(temporary);
      if (!mine) {
        error = ERROR_INVALID_HANDLE;
        return;
      }
      const HANDLE handle = reinterpret_cast<HANDLE>(*mine);
      // Shown again under its own name, then renamed through the handle that holds it. Without
      // replacing: an existing name makes the rename fail, and is left as it is.
      FILE_BASIC_INFO shown{};
      shown.FileAttributes = FILE_ATTRIBUTE_NORMAL;
      SetFileInformationByHandle(handle, FileBasicInfo, &shown, sizeof shown);
      error = renameThrough(handle, *to);
      if (error == 0) held = forgetTemporary(temporary);
    });
    if (held) CloseHandle(reinterpret_cast<HANDLE>(*held));
    return static_cast<int>(error);
  }

  bool removeTemporary(const std::string& temporary) override {
    bool removed = false;
    std::optional<HeldFile> held;
    runWhileInterruptWaits([&] {
      held = forgetTemporary(temporary);
      removed = held && deleteThrough(reinterpret_cast<HANDLE>(*held));
    });
    if (held) CloseHandle(reinterpret_cast<HANDLE>(*held));
    return removed;
  }

  bool removeAbandonedTemporary(const std::string& path) override {
    DWORD error = 0;
    const std::optional<std::wstring> wide = diskPath(path, error);
    if (!wide) return false;
    // Opened for deleting, which a run's own handle on its temporary file refuses to any other
    // (ERROR_SHARING_VIOLATION); never through a link.
    const HANDLE handle = CreateFileW(wide->c_str(), DELETE | FILE_READ_ATTRIBUTES, shareAll, nullptr, OPEN_EXISTING,
                                      FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool removed = GetFileType(handle) == FILE_TYPE_DISK && GetFileInformationByHandle(handle, &info) &&
                         (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) == 0 &&
                         deleteThrough(handle);
    CloseHandle(handle);
    return removed;
  }

  FileBytes readStandardInput(std::size_t limit) override {
    FileBytes result;
    const HANDLE input = standardHandle(0);
    if (input == nullptr || input == INVALID_HANDLE_VALUE) return result;  // no input: nothing in it
    readAll(input, limit, result);
    return result;
  }

  FileBytes readList(const std::string& path, std::size_t limit) override { return readWholeFile(path, limit); }

  std::unique_ptr<ReportSink> makeReport(const std::string& path, int& error) override {
    return makeReportFile(path, error);
  }

 private:
  TemporaryNames names_{GetCurrentProcessId()};
};

}  // namespace

BatchDisk& systemDisk() {
  static Win32Disk disk;
  return disk;
}

BatchDisk& systemDiskWithNamedTemporaries() { return systemDisk(); }  // every one is named here

// Through the run's own handle, which lets no one else delete the file: it is gone as the process
// ends and its handles close.
void removeHeldTemporary(const std::string&, HeldFile held) { deleteThrough(reinterpret_cast<HANDLE>(held)); }

bool notFound(int error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }
bool notAFolder(int error) { return error == ERROR_DIRECTORY; }
bool existsError(int error) { return error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS; }
bool diskFull(int error) { return error == ERROR_DISK_FULL || error == ERROR_HANDLE_DISK_FULL; }

std::string nameClashKey(const std::string& name) {
  // Folded as the file system folds names: each letter to its capital, in every script.
  const std::optional<std::wstring> wide = toWide(name);
  if (!wide || wide->empty()) return name;
  std::wstring upper(wide->size(), L'\0');
  const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, wide->data(), static_cast<int>(wide->size()),
                              upper.data(), static_cast<int>(upper.size()), nullptr, nullptr, 0);
  if (n <= 0) return name;
  upper.resize(static_cast<std::size_t>(n));
  return toUtf8(upper).value_or(name);
}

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


}  // namespace kelbar::batch
