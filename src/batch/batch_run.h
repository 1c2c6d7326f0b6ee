// A run of kelbar-batch over its files: the jobs that convert them, and what is said of each in
// the files' order.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "batch/batch_disk.h"
#include "batch/batch_options.h"
#include "batch/input_list.h"
#include "batch/report_file.h"
#include "batch/run_printer.h"

namespace kelbar::batch {

// The output names that the run would give twice (as this system compares names): for each such
// file after the first, the input that took the name first (empty for the others).
std::vector<std::string> clashingInputs(const std::vector<BatchInput>& files);

// How many jobs convert files at once: the number asked for, or one per processor, but never more
// than a few per processor (more only wait for each other and take memory) nor than files.
std::size_t jobCount(unsigned asked, unsigned processors, std::size_t files);

// Converts the files and says what became of each, with a row for each in the report (nullptr:
// none was asked for; its header is written already); returns the exit status.
int runBatch(BatchDisk& disk, const BatchOptions& options, const InputList& inputs, ReportSink* report,
             RunText& text = processText());

}  // namespace kelbar::batch
