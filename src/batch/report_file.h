// The report's file, opened before any file is converted (so that a report that cannot be made
// stops the run before it starts) and written row by row in the files' order.
#pragma once

#include <fstream>
#include <optional>
#include <string>

namespace kelbar::batch {

class ReportFile {
 public:
  // No report when path is empty.
  explicit ReportFile(const std::optional<std::string>& path);
  bool opened() const;  // true also when no report was asked for
  void write(const std::string& text);
  // Whether every row reached the file.
  bool close();
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  std::ofstream out_;
};

}  // namespace kelbar::batch
