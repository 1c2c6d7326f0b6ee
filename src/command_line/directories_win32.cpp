// Directories on Windows: FindFirstFileExW over every name, letters compared by their upper case in
// every script, as the file system compares them, and each listed name opened through its full
// path behind \\?\ (a file, never a device).
#include "command_line/wildcards.h"
#include "frame/system_win32.h"

namespace kelbar {
namespace {

class Win32Directories final : public DirectoryReader {
 public:
  std::optional<std::vector<std::string>> names(const std::string& directory) override {
    const std::optional<std::wstring> wide = toWide(directory + "*");
    if (!wide) return std::nullopt;
    WIN32_FIND_DATAW data;
    const HANDLE search = FindFirstFileExW(systemPathName(*wide).c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                                           nullptr, 0);
    if (search == INVALID_HANDLE_VALUE) return std::nullopt;
    std::vector<std::string> found;
    do {
      if (const std::optional<std::string> name = toUtf8(data.cFileName)) found.push_back(*name);
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return found;
  }

  char32_t comparedAs(char32_t c) override {
    if (c >= 0x10000) return c;  // beyond the letters that have cases
    wchar_t w = static_cast<wchar_t>(c);
    CharUpperBuffW(&w, 1);
    return w;
  }

  // A listed name is a file on disk, but the system would take aux.wth or com1.wth for a device,
  // and would drop a final dot or blank from a name: the full path of the directory with the name
  // appended as listed, behind \\?\, reaches the file itself.
  std::string listedPath(const std::string& directory, const std::string& name) override {
    const std::optional<std::wstring> folder = toWide(directory.empty() ? "." : directory);
    const std::optional<std::wstring> leaf = toWide(name);
    if (!folder || !leaf) return directory + name;
    const DWORD size = GetFullPathNameW(folder->c_str(), 0, nullptr, nullptr);
    if (size == 0) return directory + name;
    std::wstring full(size, L'\0');
    const DWORD n = GetFullPathNameW(folder->c_str(), size, full.data(), nullptr);
    if (n == 0 || n >= size) return directory + name;
    full.resize(n);
    if (!full.ends_with(L'\\')) full.push_back(L'\\');
    return toUtf8(withLongPathPrefix(full + *leaf)).value_or(directory + name);
  }
};

}  // namespace

DirectoryReader& systemDirectories() {
  static Win32Directories directories;
  return directories;
}

}  // namespace kelbar
