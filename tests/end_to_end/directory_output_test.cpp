// An output name that names an existing directory, with or without a trailing separator, is an
// existing file: 6415, and the directory is left as it was. A trailing separator after anything
// else names a directory that does not exist: 6416.
#include <filesystem>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

class DirectoryOutput : public EndToEnd {};

TEST_F(DirectoryOutput, IsAnExistingFile) {
  put("in.wth", frameFile(1, makeBodies(24, 3)));
  std::filesystem::create_directory(at("adir"));
  for (const std::string name : {"adir", "adir/", "adir//", "./adir/"}) {
    const RunResult r = kelbar({"1", "in.wth", "3", name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, completedRun(bannerLines())) << name;
    EXPECT_EQ(r.err, report("6415", "OPEN", name));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"adir", "in.wth"})) << name;
    EXPECT_TRUE(std::filesystem::is_empty(at("adir"))) << name;
  }
}

// On Linux, a name that ends in a slash but names no directory (nothing, or a file before the
// slash) is a directory that does not exist, not a refused access.
TEST_F(DirectoryOutput, LinuxSlashAfterNoDirectoryIsNotFound) {
  put("in.wth", frameFile(1, makeBodies(24, 3)));
  put("afile", "kept");
  for (const std::string name : {"nodir/", "afile/", "afile//"}) {
    const RunResult r = kelbar({"1", "in.wth", "3", name});
    EXPECT_EQ(r.status, 1) << name;
    EXPECT_EQ(r.out, completedRun(bannerLines())) << name;
    EXPECT_EQ(r.err, report("6416", "OPEN", name));
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"afile", "in.wth"})) << name;
    EXPECT_EQ(get("afile"), "kept") << name;
  }
}

}  // namespace
}  // namespace kelbar::testing
