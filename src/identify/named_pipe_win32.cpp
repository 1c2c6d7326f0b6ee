// Windows: a named pipe lives under \\.\pipe\ and opening it never waits for a writer.
#include "identify/named_pipe.h"

#include "frame/system_win32.h"

namespace kelbar {

NamedPipeOpening openNamedPipe(const std::string& path) {
  NamedPipeOpening result;
  const std::optional<std::wstring> wide = toWide(path);
  if (!wide) return result;
  const DWORD attributes = GetFileAttributesW(systemPathName(*wide).c_str());
  result.isFolder = attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return result;
}

}  // namespace kelbar
