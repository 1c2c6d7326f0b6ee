// The files a run converts, found from its PATHs, each with its output's name below the output
// folder; sorted by input path, so that every run reports them in the same order.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "batch/batch_disk.h"

namespace kelbar::batch {

struct BatchInput {
  std::string path;    // as found: the PATH, or the PATH's folder joined with the names below it
  std::string output;  // below the output folder, with this system's separator
  std::optional<FileIdentity> identity;
};

struct InputProblem {
  std::string path;
  std::string reason;  // why nothing was taken from it
};

struct InputList {
  std::vector<BatchInput> files;
  std::vector<InputProblem> problems;
};

// Whether a name found in a folder is taken: it ends in ".wth" in any letter case.
bool isWeatherFileName(const std::string& name);

// Walks each folder (not the output folder itself, nor a folder reached through a link), takes each
// file; sorted by input path. A file named twice, by any names, with the same output is taken once.
// What has a weather file's name but is no file (a named pipe, a link to nothing) is said.
InputList collectInputs(BatchDisk& disk, const std::vector<std::string>& paths, const std::string& outputFolder);

}  // namespace kelbar::batch
