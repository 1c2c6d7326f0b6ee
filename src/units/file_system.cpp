// The file-system layer's shared part.
#include "units/file_system.h"

#include "units/file_names.h"

namespace kelbar {

std::string FileSystem::fullPathName(const std::string& name) {
  // The qualifier picks the free function, since the member hides it here. currentDirectory() is
  // virtual, so each file system's names are resolved from its own directory.
  return kelbar::fullPathName(name, currentDirectory());
}

std::optional<FileState> FileSystem::fileState(int) { return std::nullopt; }

bool FileSystem::recentlyChanged(const FileState&) { return false; }

bool FileSystem::isStream(int) { return false; }

std::optional<std::span<const std::byte>> FileSystem::lend(int, std::size_t) { return std::nullopt; }

}  // namespace kelbar
