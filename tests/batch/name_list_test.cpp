// The list of names and the report, each reached through the disk: what they give, and their
// faults said with the system's reason.
#include <gtest/gtest.h>

#include <functional>

#include "batch/disk_errors.h"
#include "batch/memory_disk.h"
#include "batch/name_list.h"
#include "batch/report_file.h"
#include "batch/system_disk.h"

namespace kelbar::batch {
namespace {

using testing::bytesOf;
using testing::MemoryDisk;

// Names, problem and status are checked together, so a row that fails also proves that no names
// are handed on. A list that cannot be read gives status 1, and one in the wrong form gives 2.
TEST(NameList, ReadThroughTheDisk) {
  struct Row {
    const char* what;
    std::string from;
    bool nulSeparated;
    std::function<void(MemoryDisk&)> arrange;
    std::vector<std::string> names;
    std::string problem;
    int status;
  };
  // The first row mixes line ends: CRLF and LF both end a name, the empty line gives none, and the
  // last name needs no line end. Strings with NUL bytes are built with their length, 6 for "x y",
  // "z" and a NUL after each, because a plain literal would stop at the first NUL.
  const std::vector<Row> rows = {
      {"a file, by lines", "names.txt", false,
       [](MemoryDisk& d) { d.files["names.txt"] = bytesOf("a.wth\r\nb.wth\n\nc.wth"); }, {"a.wth", "b.wth", "c.wth"}, "",
       0},
      {"standard input, ended by NUL", "-", true,
       [](MemoryDisk& d) { d.standardInput = bytesOf(std::string("x y\0z\0", 6)); }, {"x y", "z"}, "", 0},
      {"a file that is not there", "names.txt", false, [](MemoryDisk&) {}, {}, systemReason(testing::noSuchFile()), 1},
      {"a file that cannot be read", "names.txt", false,
       [](MemoryDisk& d) {
         // The file is there, so the expected reason can come only from the read fault and not
         // from a missing file.
         d.files["names.txt"] = bytesOf("a.wth\n");
         d.readErrors["names.txt"] = testing::ioFailure();
       },
       {}, systemReason(testing::ioFailure()), 1},
      {"standard input that cannot be read", "-", false,
       [](MemoryDisk& d) { d.standardInputError = testing::ioFailure(); }, {}, systemReason(testing::ioFailure()), 1},
      {"NUL bytes in a list read by lines", "-", false,
       [](MemoryDisk& d) { d.standardInput = bytesOf(std::string("x\0y\0", 4)); }, {},
       "a name in the list holds a NUL byte: give -0 for a list ended by NUL bytes", 2},
  };
  for (const Row& row : rows) {
    MemoryDisk disk;
    row.arrange(disk);
    const NameList list = readNameList(disk, row.from, row.nulSeparated);
    EXPECT_EQ(list.names, row.names) << row.what;
    EXPECT_EQ(list.problem, row.problem) << row.what;
    EXPECT_EQ(list.status, row.status) << row.what;
  }
}

TEST(NameList, TheReportIsMadeThroughTheDisk) {
  MemoryDisk disk;
  // Older text that must be gone afterwards: writes append, so without the emptying it would stand
  // before the header.
  disk.files["r.csv"] = bytesOf("an older report");
  std::string problem;
  const std::unique_ptr<ReportSink> report = startReport(disk, "r.csv", "header\r\n", problem);
  ASSERT_TRUE(report != nullptr);
  EXPECT_EQ(problem, "");
  EXPECT_EQ(report->write("row\r\n"), 0);
  // Compared while the report is still open, which works because MemoryReport writes directly into
  // the disk's files.
  EXPECT_TRUE(disk.files.at("r.csv") == bytesOf("header\r\nrow\r\n")) << "emptied, then the header first";

  disk.reportErrors["no.csv"] = testing::permissionDenied();
  EXPECT_EQ(startReport(disk, "no.csv", "header\r\n", problem), nullptr);
  EXPECT_EQ(problem, "the report could not be made: " + systemReason(testing::permissionDenied()));
}

}  // namespace
}  // namespace kelbar::batch
