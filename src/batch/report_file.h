// The report's file and its rows: opened before any file is converted (so that a report that cannot
// be made stops the run before it starts), then written a row at a time in the files' order, each
// row on the disk as soon as it is written, so that a write that fails is known at once.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "batch/batch_disk.h"

namespace kelbar::batch {

// The file, made or emptied, by its UTF-8 name on every system, written without a buffer of the
// program's own: what the system's disk makes for a report (BatchDisk::makeReport). Each system's
// side is its own file (report_file_posix.cpp, report_file_win32.cpp).
class ReportFile final : public ReportSink {
 public:
  explicit ReportFile(const std::string& path);
  ~ReportFile() override;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  bool opened() const { return handle_ != -1; }
  int openError() const { return openError_; }  // the system's, when it did not open
  int write(std::string_view text) override;
  int close() override;

 private:
  std::intptr_t handle_ = -1;  // the descriptor on POSIX, the HANDLE on Windows; -1 when not open
  int openError_ = 0;
};

// A ReportFile, as the system's disk makes one; nullptr, and the system's error in error, when it
// cannot be made.
std::unique_ptr<ReportSink> makeReportFile(const std::string& path, int& error);

// The report made and its header written, before any file is converted; nullptr, and problem
// ("the report could not be made: REASON"), when either fails.
std::unique_ptr<ReportSink> startReport(BatchDisk& disk, const std::string& path, std::string_view header,
                                        std::string& problem);

// The rows of a run's report, given by the jobs as their files end: a row is written as soon as its
// file and every file before it are done, so the report holds the rows of the files done, in the
// files' order; the rows of files done after one still in progress wait for it. At an interrupt
// those waiting are written as they are, still in order, and the files in progress have none.
// Once a write fails nothing more is written, and the run starts no further file.
class ReportRows {
 public:
  explicit ReportRows(ReportSink* report);  // nullptr: no report was asked for
  void add(std::size_t file, std::string row);
  // 0 while every row reached the report; else the system's error value of the write that failed.
  int error() const { return error_; }
  // At an interrupt: the rows that wait, in the files' order; nothing is written after them.
  void writeWaiting();
  // After the last file: the report closed, and 0, or the error of its first failed write or of
  // its closing.
  int close();

 private:
  void write(const std::string& row);  // with lock_ held

  ReportSink* report_;
  std::mutex lock_;
  std::map<std::size_t, std::string> waiting_;  // done, but a file before them is not
  std::size_t next_ = 0;                        // the file whose row comes next
  bool ended_ = false;                          // by the interrupt or the close: no row more
  std::atomic<int> error_{0};
};

}  // namespace kelbar::batch
