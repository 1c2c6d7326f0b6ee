// kelbar-batch among folders it may list but not enter: what it cannot see is said with the
// system's reason, never taken for missing, vanished or ready to convert. Run as the user nobody
// when the tests run as root, who may enter any folder.
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "end_to_end/batch_fixture.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

class LinuxBatchPermissions : public LinuxBatch {
 protected:
  void SetUp() override {
    fsys::permissions(dir.path(), fsys::perms::all);
    // The built program may sit where that user cannot reach it: a copy beside the files.
    fsys::copy_file(KELBAR_BATCH_BINARY, at("kelbar-batch"));
    fsys::permissions(at("kelbar-batch"), fsys::perms::owner_all | fsys::perms::group_read |
                                              fsys::perms::group_exec | fsys::perms::others_read |
                                              fsys::perms::others_exec);
  }
  RunResult run(const std::vector<std::string>& arguments) {
    RunOptions options;
    options.directory = dir.path();
    if (canSwitchUser()) options.userId = 65534;
    return runProgram(at("kelbar-batch"), arguments, options);
  }
  // Taken back before the folder is removed.
  void TearDown() override {
    for (const auto& e : fsys::recursive_directory_iterator(dir.path(), fsys::directory_options::skip_permission_denied))
      if (e.is_directory()) fsys::permissions(e.path(), fsys::perms::owner_all, fsys::perm_options::add);
  }
  const std::string denied = std::strerror(EACCES);
};

// The output's folder: the dry run says what the run says, the output's name unreadable.
TEST_F(LinuxBatchPermissions, ADryRunOnAnOutputFolderItMayNotEnter) {
  putIn("lib/sub/deep/b.wth", frameFile(1, bodies));
  fsys::create_directories(at("out/sub"));
  fsys::permissions(at("out"), fsys::perms::all);
  fsys::permissions(at("out/sub"), fsys::perms::none);
  const std::string cannot =
      "lib/sub/deep/b.wth: not converted: out/sub/deep/b.wth is in the way: it could not be read: " + denied + "\n";
  const RunResult dry = run({"-n", "--to", "3", "--into", "out", "lib"});
  const RunResult real = run({"--to", "3", "--into", "out", "lib"});
  EXPECT_EQ(dry.err, cannot);
  EXPECT_EQ(dry.out, "1 file: 0 would be converted, 0 would be copied (already in layout 3), 1 would not be converted\n");
  EXPECT_EQ(dry.status, 1);
  EXPECT_EQ(real.err, cannot);
  EXPECT_EQ(real.status, 1);
}

// A folder of inputs that may be listed but not entered: its weather files are said as files
// that cannot be opened, not as files that vanished.
TEST_F(LinuxBatchPermissions, AnInputFolderItMayListButNotEnter) {
  putIn("lib/a.wth", frameFile(1, bodies));
  fsys::permissions(at("lib"), fsys::perms::owner_read | fsys::perms::group_read | fsys::perms::others_read);
  const RunResult r = run({"-n", "--to", "3", "--into", "out", "lib"});
  EXPECT_EQ(r.err, "lib/a.wth: access to the file is denied\n"
                   "lib: no file in this folder has a name ending in .wth\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace kelbar::testing
