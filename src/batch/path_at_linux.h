// A path reached from the folder it is in, for the *at calls: a path too long for the system to
// take whole (PATH_MAX) is reached by opening its folders one at a time, so that any file the
// file system can hold can be read and written, however deep. For the Linux files only: its
// folders are opened with O_PATH, which needs no permission to read them.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <string>

namespace kelbar::batch {

class PathAt {
 public:
  explicit PathAt(const std::string& path);
  ~PathAt();
  PathAt(const PathAt&) = delete;
  PathAt& operator=(const PathAt&) = delete;

  int folder() const { return folder_; }    // AT_FDCWD, or the opened folder of a long path
  const char* name() const { return name_.c_str(); }
  int error() const { return error_; }      // a folder on the way could not be opened

 private:
  int folder_ = AT_FDCWD;
  std::string name_;
  int error_ = 0;
};

}  // namespace kelbar::batch
