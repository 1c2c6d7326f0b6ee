// Standard input on Windows: a console is read as UTF-16 and the line turned into UTF-8, so a
// name in any script can be typed. A redirected input is read byte by byte; a line that is UTF-8
// is taken as it stands (cmd writes UTF-8 into a pipe under code page 65001, editors save UTF-8,
// often with a byte-order mark), any other line is text in the console's input code page, which
// is what cmd's echo and type hand on.
#include "frame/platform.h"
#include "frame/system_win32.h"
#include "frame/utf8.h"
#include "units/standard_input.h"

namespace kelbar {
namespace {

std::optional<std::string> consoleLine(HANDLE input) {
  std::wstring line;
  // A console line is as long as the console lets it be; past the longest name, the rest is not kept.
  while (line.size() <= platform::longestFileName) {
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

// Without a console, the OEM code page is the one a console would have had.
std::string fromConsoleCodePage(const std::string& bytes) {
  UINT codePage = GetConsoleCP();
  if (codePage == 0) codePage = GetOEMCP();
  const std::optional<std::wstring> wide = fromCodePage(codePage, bytes);
  if (!wide) return bytes;
  return toUtf8(*wide).value_or(bytes);
}

}  // namespace

std::optional<std::string> readStandardInputLine() {
  const HANDLE input = standardHandle(0);
  DWORD mode = 0;
  if (GetConsoleMode(input, &mode)) return consoleLine(input);
  static bool startOfInput = true;
  const std::optional<std::string> bytes = lineOf(
      [](char& c) {
        DWORD n = 0;
        return ReadFile(standardHandle(0), &c, 1, &n, nullptr) && n == 1;
      },
      platform::longestFileName);
  const bool atStart = startOfInput;
  startOfInput = false;
  if (!bytes) return std::nullopt;
  const std::string line(withoutByteOrderMark(*bytes, atStart));
  return isValidUtf8(line) ? line : fromConsoleCodePage(line);
}

}  // namespace kelbar
