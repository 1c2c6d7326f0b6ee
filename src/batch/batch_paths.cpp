// Joining and splitting paths.
#include "batch/batch_paths.h"

#include "frame/platform.h"

namespace kelbar::batch {
namespace {

// Paths are handled as plain text, without asking the disk, and any of the system's separators
// ends a component. A joined path gets the first separator, and none is added after a folder that
// already ends in one.
bool isSeparator(char c) { return platform::pathSeparators.find(c) != std::string_view::npos; }

}  // namespace

std::string joinedPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (isSeparator(folder.back())) return folder + name;
  return folder + platform::pathSeparators[0] + name;
}

std::string lastComponent(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && isSeparator(path[end - 1]) && path[end - 1] != ':') --end;
  // For "d/g.wth/" end drops from 8 to 7 and slash is 1, which leaves "g.wth".
  const std::size_t slash = path.find_last_of(platform::pathSeparators, end - 1);
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(start, end - start);
}

std::string parentPath(const std::string& path) {
  std::size_t end = path.size();
  while (end > 1 && isSeparator(path[end - 1])) --end;
  const std::size_t slash = path.find_last_of(platform::pathSeparators, end - 1);
  if (slash == std::string::npos) return {};
  std::size_t keep = slash;
  while (keep > 0 && isSeparator(path[keep - 1])) --keep;
  // "a//b" gives "a", but "/a" keeps its separator, since "" would mean the current folder.
  return keep == 0 || path[keep - 1] == ':' ? path.substr(0, slash + 1) : path.substr(0, keep);
}

}  // namespace kelbar::batch
