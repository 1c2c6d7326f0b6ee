// The file-system layer's shared part.
#include "units/file_system.h"

#include "units/file_names.h"

namespace kelbar {

std::string FileSystem::fullPathName(const std::string& name) {
  return kelbar::fullPathName(name, currentDirectory());
}

}  // namespace kelbar
