// Paths as kelbar-batch forms them, with this system's separators.
#pragma once

#include <string>

namespace kelbar::batch {

// The name inside the folder; "" is the current folder.
std::string joinedPath(const std::string& folder, const std::string& name);

// The last component of a path, trailing separators left out.
std::string lastComponent(const std::string& path);

// The start of a path that no folder above can be taken from: "/" here; a drive ("D:", "D:\"), a
// share ("\\server\share\") or either after "\\?\" on Windows; "" for a relative path.
std::string pathRoot(const std::string& path);

// The folder a path is in, "" for a name without a folder (the current folder); a root is its own.
std::string parentPath(const std::string& path);

}  // namespace kelbar::batch
