// The report's file, opened by its UTF-8 name on every system; whole only when its closing succeeds.
#include "batch/report_file.h"

#include <filesystem>

#include "batch/batch_report.h"

namespace kelbar::batch {

ReportFile::ReportFile(const std::optional<std::string>& path) {
  if (!path) return;
  path_ = *path;
  // The name is UTF-8 on every system (Windows takes it through its wide-character calls).
  out_.open(std::filesystem::path(std::u8string(path_.begin(), path_.end())), std::ios::binary | std::ios::trunc);
  write(csvHeader());
}

bool ReportFile::opened() const { return path_.empty() || out_.is_open(); }

void ReportFile::write(const std::string& text) {
  if (out_.is_open()) out_.write(text.data(), static_cast<std::streamsize>(text.size()));
}

bool ReportFile::close() {
  if (path_.empty()) return true;
  if (!out_.is_open()) return false;
  out_.close();
  return !out_.fail();
}

}  // namespace kelbar::batch
