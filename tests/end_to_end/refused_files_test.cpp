// Files kelbar is refused, which need a Linux kernel and a user that permission checks apply to:
// unreadable and unwritable files, missing folders, and other names that lead to the input.
#include <filesystem>
#include <unistd.h>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

// Refusals need a user that permission checks apply to: as root, the tests run as nobody.
class LinuxRefusedFiles : public EndToEnd {
 protected:
  void SetUp() override {
    put("in.wth", input);
    fsys::permissions(dir.path(), fsys::perms::all);
    // The binary may sit where nobody cannot reach it; a copy beside the files can be run.
    fsys::copy_file(KELBAR_BINARY, at("kelbar"));
    fsys::permissions(at("kelbar"), fsys::perms::owner_all | fsys::perms::group_read | fsys::perms::group_exec |
                                        fsys::perms::others_read | fsys::perms::others_exec);
    if (canSwitchUser()) options.userId = 65534;
    options.directory = dir.path();
  }
  RunResult run(const std::vector<std::string>& args) { return runProgram(at("kelbar"), args, options); }

  struct Refusal {
    std::vector<std::string> args;
    std::string number, kind, name;
  };
  // Each run ends with exactly this report and status 1.
  void expectRefused(std::initializer_list<Refusal> refusals) {
    for (const Refusal& refusal : refusals) {
      const RunResult r = run(refusal.args);
      EXPECT_EQ(r.err, report(refusal.number, refusal.kind, refusal.name)) << refusal.name;
      EXPECT_EQ(r.status, 1) << refusal.name;
    }
  }
  RunOptions options;
  const std::vector<Body> bodies = makeBodies(24, 77);
  const std::string input = frameFile(1, bodies);
};

TEST_F(LinuxRefusedFiles, PermissionsAndMissingDirectories) {
  put("secret.wth", input);
  fsys::permissions("" + at("secret.wth"), fsys::perms::none);
  fsys::create_directory(at("ro"));
  fsys::permissions(at("ro"), fsys::perms::owner_read | fsys::perms::owner_exec | fsys::perms::others_read |
                                  fsys::perms::others_exec | fsys::perms::group_read | fsys::perms::group_exec);
  if (!canSwitchUser() && ::access(at("secret.wth").c_str(), R_OK) == 0)
    GTEST_SKIP() << "permission checks do not apply to this user";
  expectRefused({
      {{"1", "secret.wth", "2", "out.wth"}, "6414", "OPEN", "secret.wth"},
      {{"1", "in.wth", "2", "ro/out.wth"}, "6414", "OPEN", "ro/out.wth"},
      {{"1", "in.wth", "2", "missing/out.wth"}, "6416", "OPEN", "missing/out.wth"},
      {{"1", "missing/in.wth", "2", "out.wth"}, "6416", "OPEN", "missing/in.wth"},
  });
  // Nothing is ever removed here, so these hold after every one of the runs.
  EXPECT_FALSE(fileExists(at("out.wth")));
  EXPECT_TRUE(fsys::is_empty(at("ro")));
}

// An existing output that may not be written is refused access, not merely "exists".
TEST_F(LinuxRefusedFiles, ExistingOutputThatCannotBeWritten) {
  put("ro.wth", "kept");
  fsys::permissions(at("ro.wth"), fsys::perms::owner_read | fsys::perms::group_read | fsys::perms::others_read);
  if (!canSwitchUser() && ::access(at("ro.wth").c_str(), W_OK) == 0)
    GTEST_SKIP() << "permission checks do not apply to this user";
  fsys::create_symlink("ro.wth", at("ro-link.wth"));
  expectRefused({
      {{"1", "in.wth", "3", "ro.wth"}, "6414", "OPEN", "ro.wth"},
      {{"1", "in.wth", "2", "ro-link.wth"}, "6414", "OPEN", "ro-link.wth"},
  });
  EXPECT_EQ(get("ro.wth"), "kept");
}

TEST_F(LinuxRefusedFiles, ReadOnlyInputConverts) {
  fsys::permissions(at("in.wth"), fsys::perms::owner_read | fsys::perms::group_read | fsys::perms::others_read);
  const RunResult r = run({"1", "in.wth", "4", "out.wth"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_TRUE(get("out.wth") == frameFile(4, bodies));
  EXPECT_TRUE(get("in.wth") == input);
}

TEST_F(LinuxRefusedFiles, DirectoriesLinksAndOtherNamesForTheInput) {
  fsys::create_directory(at("adir"));
  put("old.wth", "old contents");
  fsys::permissions(at("old.wth"), fsys::perms::all);  // an existing file that could be written
  fsys::create_symlink("old.wth", at("link.wth"));
  fsys::create_symlink("nowhere.wth", at("dangling.wth"));
  fsys::create_directory(at("sub"));
  expectRefused({
      {{"1", "adir", "2", "out.wth"}, "6500", "READ", "adir"},
      {{"1", "in.wth", "2", "old.wth"}, "6415", "OPEN", "old.wth"},
      {{"1", "in.wth", "2", "link.wth"}, "6415", "OPEN", "link.wth"},
      {{"1", "in.wth", "2", "dangling.wth"}, "6415", "OPEN", "dangling.wth"},
      {{"1", "in.wth", "2", "In.Wth"}, "6413", "OPEN", "In.Wth"},
      {{"1", "in.wth", "2", "./in.wth"}, "6413", "OPEN", "./in.wth"},
      {{"1", "in.wth", "2", "sub/../in.wth"}, "6413", "OPEN", "sub/../in.wth"},
      {{"1", "sub/../in.wth", "2", "IN.WTH"}, "6413", "OPEN", "IN.WTH"},
  });
  EXPECT_TRUE(get("in.wth") == input) << "nothing was written through a link";
  EXPECT_EQ(get("old.wth"), "old contents");
  EXPECT_FALSE(fileExists(at("nowhere.wth")));
  EXPECT_FALSE(fileExists(at("out.wth")));
  EXPECT_FALSE(fileExists(at("In.Wth")));
}

}  // namespace
}  // namespace kelbar::testing
