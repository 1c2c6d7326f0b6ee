// The report's rows in the files' order, whichever job ends a file.
#include "batch/report_file.h"

#include "batch/system_disk.h"

namespace kelbar::batch {

// Puts rows that several jobs finish in any order into the report in file order. add() writes the
// row whose turn it is and holds back the others under one lock, until writeWaiting() or close()
// ends the report. The first failed write is remembered and stops all later ones.
ReportRows::ReportRows(ReportSink* report) : report_(report) {}

void ReportRows::write(const std::string& row) {
  if (error_ != 0 || ended_) return;
  if (const int error = report_->write(row); error != 0) error_ = error;
}

void ReportRows::add(std::size_t file, std::string row) {
  if (report_ == nullptr) return;
  const std::lock_guard<std::mutex> held(lock_);
  if (file != next_) {
    waiting_.emplace(file, std::move(row));
    return;
  }
  write(row);
  ++next_;
  // With next_ at 3 and rows 4, 5 and 7 waiting, adding row 3 writes 3, 4 and 5 and leaves next_
  // at 6, so 7 still waits.
  for (auto it = waiting_.begin(); it != waiting_.end() && it->first == next_; it = waiting_.erase(it), ++next_)
    write(it->second);
}

void ReportRows::writeWaiting() {
  if (report_ == nullptr) return;
  const std::lock_guard<std::mutex> held(lock_);
  // The map is ordered by file number, so gaps are skipped but the order holds.
  for (const auto& [file, row] : waiting_) write(row);
  waiting_.clear();
  ended_ = true;
}

std::unique_ptr<ReportSink> makeReportFile(const std::string& path, int& error) {
  auto report = std::make_unique<ReportFile>(path);
  if (report->opened()) return report;
  error = report->openError();
  return nullptr;
}

std::unique_ptr<ReportSink> startReport(BatchDisk& disk, const std::string& path, std::string_view header,
                                        std::string& problem) {
  int error = 0;
  std::unique_ptr<ReportSink> report = disk.makeReport(path, error);
  if (!report) {
    problem = "the report could not be made: " + systemReason(error);
    return nullptr;
  }
  // Its header first, so that a report that takes no bytes stops the run before any file, too.
  if (error = report->write(header); error != 0) {
    problem = "the report could not be written: " + systemReason(error);
    return nullptr;
  }
  return report;
}

int ReportRows::close() {
  if (report_ == nullptr) return 0;
  const std::lock_guard<std::mutex> held(lock_);
  ended_ = true;
  const int closing = report_->close();
  // An earlier write error is kept over one from closing, as it came first.
  if (error_ == 0) error_ = closing;
  return error_;
}

}  // namespace kelbar::batch
