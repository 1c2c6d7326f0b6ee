// Finding the files.
#include "batch/input_list.h"

#include <algorithm>
#include <map>
#include <optional>

#include "batch/batch_paths.h"
#include "frame/error_condition.h"
#include "frame/system_errors.h"

namespace kelbar::batch {
namespace {

// Turns the paths of a command line into one ordered list of files, with a problem noted for what
// gave none. collectInputs sorts each path by its kind: a folder goes to Walk, which calls itself
// for the folders inside and appends to the caller's list through a reference, while another path
// that can be reached is taken directly. Only after every path is gathered are the files sorted by
// path and the duplicates dropped, since the check for files without an identity needs equal paths
// side by side.
struct Walk {
  BatchDisk& disk;
  std::optional<FileIdentity> outputFolder;
  InputList& list;

  // Folders below the first are walked in name order; what cannot be listed is said once.
  void folder(const std::string& path, const std::string& below) {
    int error = 0;
    auto entries = disk.listFolder(path, error);
    if (!entries) {
      list.problems.push_back({path, std::string(errorMessage(openFailureCondition(error)))});
      return;
    }
    // The files are sorted again at the end, but the problems keep the order they were found in,
    // so this sort is what makes that order repeatable.
    std::sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const FolderEntry& e : *entries) {
      const std::string inside = joinedPath(path, e.name);
      const std::string output = joinedPath(below, e.name);
      if (e.kind == EntryKind::folder) {
        // Without the first test, a missing output folder would equal any folder whose identity
        // cannot be had, and that folder would be skipped unsaid.
        if (outputFolder && disk.identityOf(inside) == outputFolder) continue;  // never the run's own outputs
        folder(inside, output);
      } else if (!isWeatherFileName(e.name)) {
        continue;
      } else if (e.kind == EntryKind::unknown) {
        list.problems.push_back({inside, std::string(errorMessage(openFailureCondition(e.error)))});
      } else if (e.kind == EntryKind::file) {
        list.files.push_back({inside, output, std::nullopt});
      } else {
        // As rsync skips what is not a regular file: said, so that nothing vanishes without a word.
        const std::string what = e.kind == EntryKind::linkedFolder ? "a link to a folder" : e.what;
        list.problems.push_back({inside, "skipped: " + (what.empty() ? std::string("not a file") : what) +
                                             ", not a weather file"});
      }
    }
  }
};

}  // namespace

bool isWeatherFileName(const std::string& name) {
  // For a shorter name size() - 4 would wrap around and substr would throw.
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return end == ".wth";
}

InputList collectInputs(BatchDisk& disk, const std::vector<std::string>& paths, const std::string& outputFolder) {
  InputList list;
  Walk walk{disk, disk.identityOf(outputFolder), list};
  for (const std::string& path : paths) {
    if (path.empty()) {
      list.problems.push_back({path, "an empty file name"});
      continue;
    }
    int error = 0;
    const EntryKind kind = disk.kindOf(path, error);
    if (kind == EntryKind::missing || kind == EntryKind::unknown) {
      list.problems.push_back({path, std::string(errorMessage(openFailureCondition(error)))});
    } else if (kind == EntryKind::folder) {
      // Earlier paths may already have added files, so growth is tested, not emptiness.
      const std::size_t before = list.files.size();
      walk.folder(path, "");
      if (list.files.size() == before) list.problems.push_back({path, "no file in this folder has a name ending in .wth"});
    } else {
      // A path given outright is taken whatever its name ends in.
      list.files.push_back({path, lastComponent(path), std::nullopt});
    }
  }
  std::stable_sort(list.files.begin(), list.files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  // The same file by another name (g.wth and ./g.wth) with the same output is one input.
  std::map<std::pair<std::uint64_t, std::uint64_t>, std::vector<std::string>> outputsOf;
  std::vector<BatchInput> kept;
  for (BatchInput& file : list.files) {
    file.identity = disk.identityOf(file.path);
    if (file.identity) {
      // One file may keep several outputs: given in and in/sub, in/sub/x.wth is kept for both
      // sub/x.wth and x.wth.
      std::vector<std::string>& outputs = outputsOf[{file.identity->device, file.identity->file}];
      if (std::find(outputs.begin(), outputs.end(), file.output) != outputs.end()) continue;
      outputs.push_back(file.output);
    } else if (!kept.empty() && kept.back().path == file.path && kept.back().output == file.output) {
      continue;
    }
    kept.push_back(std::move(file));
  }
  list.files = std::move(kept);
  return list;
}

}  // namespace kelbar::batch
