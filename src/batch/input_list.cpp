// Finding the files.
#include "batch/input_list.h"

#include <algorithm>
#include <optional>

#include "batch/batch_disk.h"
#include "batch/batch_paths.h"
#include "frame/error_condition.h"
#include "frame/system_errors.h"

namespace kelbar::batch {
namespace {

struct Walk {
  std::optional<std::uint64_t> outputFolder;
  InputList& list;

  // Folders below the first are walked in name order; what cannot be listed is said once.
  void folder(const std::string& path, const std::string& below) {
    int error = 0;
    auto entries = listFolder(path, error);
    if (!entries) {
      list.problems.push_back({path, std::string(errorMessage(openFailureCondition(error)))});
      return;
    }
    std::sort(entries->begin(), entries->end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    for (const FolderEntry& e : *entries) {
      const std::string inside = joinedPath(path, e.name);
      const std::string output = joinedPath(below, e.name);
      if (e.kind == EntryKind::folder) {
        if (outputFolder && identityOf(inside) == outputFolder) continue;  // never the run's own outputs
        folder(inside, output);
      } else if (e.kind == EntryKind::file && isWeatherFileName(e.name)) {
        list.files.push_back({inside, output});
      }
    }
  }
};

}  // namespace

bool isWeatherFileName(const std::string& name) {
  if (name.size() < 4) return false;
  std::string end = name.substr(name.size() - 4);
  for (char& c : end)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return end == ".wth";
}

InputList collectInputs(const std::vector<std::string>& paths, const std::string& outputFolder) {
  InputList list;
  Walk walk{identityOf(outputFolder), list};
  for (const std::string& path : paths) {
    if (path.empty()) {
      list.problems.push_back({path, "an empty file name"});
      continue;
    }
    int error = 0;
    const EntryKind kind = kindOf(path, error);
    if (kind == EntryKind::missing) {
      list.problems.push_back({path, std::string(errorMessage(openFailureCondition(error)))});
    } else if (kind == EntryKind::folder) {
      const std::size_t before = list.files.size();
      walk.folder(path, "");
      if (list.files.size() == before) list.problems.push_back({path, "no file in this folder has a name ending in .wth"});
    } else {
      list.files.push_back({path, lastComponent(path)});
    }
  }
  std::stable_sort(list.files.begin(), list.files.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  list.files.erase(std::unique(list.files.begin(), list.files.end(),
                               [](const auto& a, const auto& b) { return a.path == b.path && a.output == b.output; }),
                   list.files.end());
  return list;
}

}  // namespace kelbar::batch
