// Joining and splitting paths.
#include "batch/batch_paths.h"

#include "frame/platform.h"

#include <cctype>

namespace kelbar::batch {
namespace {

// Joins and splits paths as text alone, without asking the disk what exists. Separators come from
// platform::pathSeparators, whose first one is put in when joining. parentPath measures the root
// with pathRoot and never cuts into it, so going up again and again ends at the root or at an
// empty string.
bool isSeparator(char c) { return platform::pathSeparators.find(c) != std::string_view::npos; }

}  // namespace

std::string joinedPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  if (isSeparator(folder.back())) return folder + name;
  return folder + platform::pathSeparators[0] + name;
}

std::string lastComponent(const std::string& path) {
  // For a/b// the end moves back to 3 and the result is b; for / alone it is empty.
  std::size_t end = path.size();
  while (end > 1 && isSeparator(path[end - 1]) && path[end - 1] != ':') --end;
  const std::size_t slash = path.find_last_of(platform::pathSeparators, end - 1);
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return path.substr(start, end - start);
}

std::string pathRoot(const std::string& path) {
  if (!platform::drivesAndShares) return path.substr(0, !path.empty() && isSeparator(path[0]) ? 1 : 0);
  const auto slash = [&](std::size_t at) { return at < path.size() && (path[at] == '\\' || path[at] == '/'); };
  const auto component = [&](std::size_t at) {  // the end of the name at `at`, past one separator after it
    while (at < path.size() && !slash(at)) ++at;
    return slash(at) ? at + 1 : at;
  };
  // Gives 0 when no drive starts there, which the conditions below read as false; D:\x gives 3,
  // D:x gives 2.
  const auto drive = [&](std::size_t at) -> std::size_t {
    const bool letter = at + 1 < path.size() && std::isalpha(static_cast<unsigned char>(path[at])) && path[at + 1] == ':';
    if (!letter) return 0;
    return slash(at + 2) ? at + 3 : at + 2;
  };
  std::size_t end = 0;
  // Tested before the plain share, which also starts with two separators and would take the ? for
  // a server. slash(3) ensures four characters, so substr(4, 4) cannot throw.
  if (slash(0) && slash(1) && path.size() > 2 && (path[2] == '?' || path[2] == '.') && slash(3)) {
    std::string next = path.substr(4, 4);
    for (char& c : next) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (next.size() == 4 && next.compare(0, 3, "UNC") == 0 && slash(7)) end = component(component(8));
    else if (const std::size_t letter = drive(4)) end = letter;
    else end = component(4);  // a device, as \\.\pipe\x
  } else if (slash(0) && slash(1)) {
    // In \\server\share\x the inner call ends at 9, past the server, and the outer at 15, past the
    // share.
    end = component(component(2));
  } else if (const std::size_t letter = drive(0)) {
    end = letter;
  } else if (slash(0)) {
    end = 1;
  }
  return path.substr(0, end);
}

std::string parentPath(const std::string& path) {
  const std::size_t root = pathRoot(path).size();
  std::size_t end = path.size();
  while (end > root && isSeparator(path[end - 1])) --end;
  std::size_t slash = end;
  while (slash > root && !isSeparator(path[slash - 1])) --slash;
  // The name stands directly after the root: /a gives /, and a gives an empty string.
  if (slash == root) return path.substr(0, root);
  // For /a//b slash is 4, and keep goes from 3 to 2, giving /a.
  std::size_t keep = slash - 1;
  while (keep > root && isSeparator(path[keep - 1])) --keep;
  return path.substr(0, keep);
}

}  // namespace kelbar::batch
