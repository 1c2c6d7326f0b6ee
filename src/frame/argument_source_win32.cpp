// The argument vector on Windows: built from the command line by the command-tail rules, in UTF-8,
// with the program file's full path as entry 0. What the C runtime made of the line is not used.
#include <windows.h>

#include "frame/arguments.h"
#include "frame/command_tail.h"
#include "frame/system_win32.h"

namespace kelbar {
namespace {

std::string programPath() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return {};
    if (n < path.size()) {
      path.resize(n);
      return toUtf8(path).value_or("");
    }
    path.resize(path.size() * 2);
  }
}

}  // namespace

std::vector<std::string> systemArgumentVector(int, const char* const*) {
  const std::string line = toUtf8(GetCommandLineW()).value_or("");
  std::vector<std::string> entries{programPath()};
  for (std::string& argument : parseCommandTail(commandTailOf(line))) entries.push_back(std::move(argument));
  return entries;
}

}  // namespace kelbar
