// Helpers of the Windows side: the standard handles, and names converted between the program's
// UTF-8 and the UTF-16 of every Win32 call.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <windows.h>

namespace kelbar {

// The handle of a platform::standard* stream; null or INVALID_HANDLE_VALUE when there is none.
HANDLE standardHandle(int stream);

// Nothing when the bytes are not valid UTF-8 (or the text not valid UTF-16).
std::optional<std::wstring> toWide(std::string_view utf8);
std::optional<std::string> toUtf8(std::wstring_view utf16);
// Bytes in a code page (the console's, a DOS one) as UTF-16; nothing when the system cannot
// convert them.
std::optional<std::wstring> fromCodePage(UINT codePage, std::string_view bytes);

// A full path as Windows takes it past MAX_PATH characters: \\?\C:\... for a drive path,
// \\?\UNC\server\share\... for a UNC path; a path that already has \\?\ or \\.\ as it stands.
std::wstring withLongPathPrefix(std::wstring_view fullPath);

// The name to hand to a file call: the name itself when its full path is shorter than MAX_PATH
// (or cannot be formed), else the full path from GetFullPathNameW with the long-path prefix, so
// that a name of any length opens.
std::wstring systemPathName(const std::wstring& name);

}  // namespace kelbar
