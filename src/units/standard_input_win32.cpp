// Standard input on Windows: a console is read as UTF-16 and the line turned into UTF-8, so a
// name in any script can be typed; a redirected input is read byte by byte, as it stands.
#include "frame/system_win32.h"
#include "units/standard_input.h"

namespace kelbar {
namespace {

std::optional<std::string> consoleLine(HANDLE input) {
  std::wstring line;
  for (;;) {
    wchar_t c;
    DWORD n = 0;
    if (!ReadConsoleW(input, &c, 1, &n, nullptr) || n == 0) {
      if (line.empty()) return std::nullopt;
      break;
    }
    if (c == L'\n') break;
    if (c == 0x1A && line.empty()) return std::nullopt;  // Ctrl-Z typed: the end of the input
    line.push_back(c);
  }
  if (!line.empty() && line.back() == L'\r') line.pop_back();
  return toUtf8(line).value_or("");
}

}  // namespace

std::optional<std::string> readStandardInputLine() {
  const HANDLE input = standardHandle(0);
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode)) return consoleLine(input);
  return lineOf([](char& c) {
    DWORD n = 0;
    return ReadFile(standardHandle(0), &c, 1, &n, nullptr) && n == 1;
  });
}

}  // namespace kelbar
