// Finding the files on the disk in memory: what cannot be seen is said with the system's reason,
// never taken for missing or vanished.
#include <gtest/gtest.h>

#include <functional>

#include "batch/batch_paths.h"
#include "batch/disk_errors.h"
#include "batch/input_list.h"
#include "batch/memory_disk.h"
#include "frame/error_condition.h"
#include "frame/system_errors.h"

namespace kelbar::batch {
namespace {

using testing::bytesOf;
using testing::MemoryDisk;

// Every row puts one fault on a fresh disk where both files exist, so "missing" would be a wrong
// answer. The problem must name the path that could not be seen, and its reason must be the
// permission error worded through openFailureCondition and errorMessage.
TEST(InputList, WhatCannotBeSeenIsSaidWithItsReason) {
  const std::string lib = "lib", a = joinedPath("lib", "a.wth"), b = joinedPath("lib", "b.wth");
  const std::string denied(errorMessage(openFailureCondition(testing::permissionDenied())));
  struct Row {
    const char* what;
    std::function<void(MemoryDisk&)> arrange;
    std::string path;       // given
    std::vector<std::string> files;
    std::string problemAt;  // the path the problem names
  };
  // MemoryDisk gives a kind fault by two ways: kindOf when the path is asked for directly, and an
  // unknown entry from listFolder when its folder is listed. The second row also expects b, so one
  // unseen file must not cost the others in its folder.
  const std::vector<Row> rows = {
      {"a name given whose kind cannot be told", [&](MemoryDisk& d) { d.kindErrors[a] = testing::permissionDenied(); },
       a, {}, a},
      {"a file in a folder whose kind cannot be told", [&](MemoryDisk& d) { d.kindErrors[a] = testing::permissionDenied(); },
       lib, {b}, a},
      {"a folder that cannot be listed", [&](MemoryDisk& d) { d.listErrors[lib] = testing::permissionDenied(); }, lib, {}, lib},
  };
  for (const Row& row : rows) {
    MemoryDisk disk;
    disk.folders = {"", lib, "out"};
    disk.files[a] = bytesOf("a");
    disk.files[b] = bytesOf("b");
    row.arrange(disk);
    const InputList list = collectInputs(disk, {row.path}, "out");
    std::vector<std::string> files;
    for (const BatchInput& file : list.files) files.push_back(file.path);
    EXPECT_EQ(files, row.files) << row.what;
    // An assertion that stops the test, since the next lines read problems[0].
    ASSERT_FALSE(list.problems.empty()) << row.what;
    EXPECT_EQ(list.problems[0].path, row.problemAt) << row.what;
    EXPECT_EQ(list.problems[0].reason, denied) << row.what;
  }
}

}  // namespace
}  // namespace kelbar::batch
