// Standard handles and text conversion on Windows.
#include "frame/system_win32.h"

namespace kelbar {

// Lends the standard handles and carries names and text between byte strings and UTF-16. The three
// conversions share one pattern: a first call without a buffer measures, a second fills a string
// of that length, and a failed measuring comes back as nothing. systemPathName readies a name for
// a file call and leaves the choice of prefix to withLongPathPrefix.
HANDLE standardHandle(int stream) {
  const DWORD which = stream == 0 ? STD_INPUT_HANDLE : stream == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE;
  return GetStdHandle(which);
}

std::optional<std::wstring> toWide(std::string_view utf8) {
  // MultiByteToWideChar treats a length of zero as an error, so empty text is answered here and
  // does not pass for a failed conversion.
  if (utf8.empty()) return std::wstring{};
  const int size = static_cast<int>(utf8.size());
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(), n);
  return wide;
}

std::optional<std::string> toUtf8(std::wstring_view utf16) {
  if (utf16.empty()) return std::string{};
  const int size = static_cast<int>(utf16.size());
  const int n = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::nullopt;
  std::string text(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, utf16.data(), size, text.data(), n, nullptr, nullptr);
  return text;
}

std::optional<std::wstring> fromCodePage(UINT codePage, std::string_view bytes) {
  if (bytes.empty()) return std::wstring();
  const int size = static_cast<int>(bytes.size());
  // With flags 0 a byte that the code page lacks is replaced; toWide refuses such input instead.
  const int n = MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  if (n <= 0) return std::nullopt;
  std::wstring text(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), n);
  return text;
}

std::wstring withLongPathPrefix(std::wstring_view fullPath) {
  // Tested first, because these prefixes also begin with the two backslashes of a UNC path.
  if (fullPath.starts_with(L"\\\\?\\") || fullPath.starts_with(L"\\\\.\\")) return std::wstring(fullPath);
  if (fullPath.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + std::wstring(fullPath.substr(2));
  return L"\\\\?\\" + std::wstring(fullPath);
}

std::wstring systemPathName(const std::wstring& name) {
  const DWORD size = GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (size == 0 || size <= MAX_PATH) return name;  // size counts the terminating NUL
  std::wstring full(size, L'\0');
  const DWORD n = GetFullPathNameW(name.c_str(), size, full.data(), nullptr);
  // On success n leaves out the NUL and is below size; size or more means the path grew between
  // the two calls.
  if (n == 0 || n >= size) return name;
  full.resize(n);
  return withLongPathPrefix(full);
}

}  // namespace kelbar
