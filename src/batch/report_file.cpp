// The report's rows in the files' order, whichever job ends a file.
#include "batch/report_file.h"

namespace kelbar::batch {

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
  for (auto it = waiting_.begin(); it != waiting_.end() && it->first == next_; it = waiting_.erase(it), ++next_)
    write(it->second);
}

void ReportRows::writeWaiting() {
  if (report_ == nullptr) return;
  const std::lock_guard<std::mutex> held(lock_);
  for (const auto& [file, row] : waiting_) write(row);
  waiting_.clear();
  ended_ = true;
}

int ReportRows::close() {
  if (report_ == nullptr) return 0;
  const std::lock_guard<std::mutex> held(lock_);
  ended_ = true;
  const int closing = report_->close();
  if (error_ == 0) error_ = closing;
  return error_;
}

}  // namespace kelbar::batch
