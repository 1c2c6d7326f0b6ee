// Directories on POSIX: readdir, and letters compared as they stand. (The shell expands wildcards
// here, so no argument is marked; this is for completeness of the interface.)
#include <dirent.h>

#include "command_line/wildcards.h"

namespace kelbar {
namespace {

class PosixDirectories final : public DirectoryReader {
 public:
  std::optional<std::vector<std::string>> names(const std::string& directory) override {
    DIR* dir = ::opendir(directory.empty() ? "." : directory.c_str());
    if (dir == nullptr) return std::nullopt;
    std::vector<std::string> found;
    while (const dirent* entry = ::readdir(dir)) found.emplace_back(entry->d_name);
    ::closedir(dir);
    return found;
  }
  char32_t comparedAs(char32_t c) override { return c; }
};

}  // namespace

DirectoryReader& systemDirectories() {
  static PosixDirectories directories;
  return directories;
}

}  // namespace kelbar
