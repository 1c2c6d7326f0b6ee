// Every file opened read-only and nothing ever written. An open for writing is refused only once the
// file has been found, so that a missing file is still named missing.
#include "identify/read_only_file_system.h"

#include "frame/platform.h"
#include "frame/system_errors.h"

namespace kelbar {

std::string systemPath(const std::string& path) {
  const std::string_view prefix = platform::relativeNamePrefix;
  // "./" alone stays: without it nothing would be left to open.
  if (prefix.empty() || !path.starts_with(prefix) || path.size() == prefix.size()) return path;
  return path.substr(prefix.size());
}

SystemResult ReadOnlyFileSystem::open(const std::string& path, Access access, bool createNew) {
  if (createNew) return {0, systemError(SystemErrorKind::accessDenied)};
  const SystemResult opened = fs_.open(systemPath(path), Access::readOnly, false);
  if (access == Access::readOnly || !opened.ok()) return opened;
  fs_.close(static_cast<int>(opened.value));
  return {0, systemError(SystemErrorKind::accessDenied)};
}

SystemResult ReadOnlyFileSystem::write(int, const std::byte*, std::size_t) { return {0, systemError(SystemErrorKind::badHandle)}; }

}  // namespace kelbar
