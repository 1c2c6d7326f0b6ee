// Directories on Windows: FindFirstFileExW over every name, and letters compared by their upper
// case in every script, as the file system compares them.
#include "frame/system_win32.h"
#include "identify/wildcards.h"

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

  char32_t folded(char32_t c) override {
    if (c >= 0x10000) return c;  // beyond the letters that have cases
    wchar_t w = static_cast<wchar_t>(c);
    CharUpperBuffW(&w, 1);
    return w;
  }
};

}  // namespace

DirectoryReader& systemDirectories() {
  static Win32Directories directories;
  return directories;
}

}  // namespace kelbar
