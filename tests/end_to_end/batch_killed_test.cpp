// kelbar-batch killed outright (SIGKILL, as a power cut ends it), or now and then interrupted
// (SIGINT), at points chosen at random among its calls: its output folder then holds whole outputs,
// kelbar's bytes each, and nothing else where the file system makes files without a name (tmpfs,
// ext4), as the outputs in progress have none. Where it names its temporary files (forced here:
// the file systems at hand all make unnamed files), those a killed run leaves are removed by the
// next run, which converts the rest. Each file system is mounted in the test's folder, so the test
// runs as root. strace gives the run the signal at the chosen call.
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>

#include "end_to_end/batch_fixture.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

struct FileSystem {
  const char* name;
  const char* type;  // "tmpfs" or "ext4" (an image on a loop device)
  bool named;        // temporary files with names, as on a file system without unnamed ones
};

class LinuxKilled : public LinuxBatch, public ::testing::WithParamInterface<FileSystem> {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root, to mount a file system";
    if (stracePath().empty()) GTEST_SKIP() << "needs strace";
    mounted_ = at("mounted");
    fsys::create_directories(mounted_);
    const std::string type = GetParam().type;
    // A container may refuse mounts, or have no loop device, even to root.
    if (type == "tmpfs") {
      if (::mount("none", mounted_.c_str(), "tmpfs", 0, "size=64m") != 0)
        GTEST_SKIP() << "a tmpfs could not be mounted: " << std::strerror(errno);
    } else {
      const std::string image = at("ext4.img");
      if (std::system(("truncate -s 64M '" + image + "' && mkfs.ext4 -q -F '" + image + "' >/dev/null 2>&1").c_str()) != 0)
        GTEST_SKIP() << "needs mkfs.ext4";
      if (std::system(("mount -o loop '" + image + "' '" + mounted_ + "' 2>/dev/null").c_str()) != 0)
        GTEST_SKIP() << "an ext4 image could not be mounted on a loop device";
    }
    isMounted_ = true;
  }
  void TearDown() override {
    if (isMounted_) ::umount2(mounted_.c_str(), MNT_DETACH);
  }

  // A run converting in/ into the mounted folder, given the signal at the `when`th call of `call`
  // in any of its threads (or not at all, when it makes fewer); how it ended.
  int runKilledAt(const std::string& call, int when, const char* signal = "SIGKILL") {
    const int err = ::open("/dev/null", O_WRONLY);
    const pid_t pid =
        startBatch(dir.path(), {"--to", "3", "--into", out(), "--jobs", "2", "--quiet", "in"},
                   {stracePath(), "-f", "-qq", "-o", "/dev/null", "-e", "trace=" + call, "-e",
                    "inject=" + call + ":signal=" + signal + ":when=" + std::to_string(when)},
                   err);
    ::close(err);
    return continueUntilEnd(pid, 60);
  }
  std::string out() const { return mounted_ + "/out"; }

  std::string mounted_;
  bool isMounted_ = false;
};

TEST_P(LinuxKilled, LeavesOnlyWholeOutputs) {
  std::optional<NamedTemporaries> named;
  if (GetParam().named) named.emplace();
  std::map<std::string, std::string> expected;
  for (int k = 0; k < 12; ++k) {
    const auto mine = makeBodies(24, static_cast<std::uint32_t>(k + 1));
    std::string name = "f";  // built up: GCC 12 warns wrongly of "f" + ... + ".wth"
    name.append(std::to_string(k)).append(".wth");
    putIn("in/" + name, frameFile(1 + k % 4, mine));
    expected[name] = frameFile(3, mine);
  }
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  // The calls by which outputs are made, written, read back and named, those of either kind of
  // temporary file.
  std::vector<std::string> calls = {"openat", "write", "close", "read", "fstat"};
  for (const char* call : GetParam().named ? std::vector<const char*>{"renameat2", "flock", "unlinkat"}
                                           : std::vector<const char*>{"pread64", "linkat"})
    calls.push_back(call);
  bool leftSome = false;
  int killed = 0;
  // Each run writes every output: what the killed runs left of them goes, their temporary files stay.
  const auto removeOutputs = [&] {
    if (fsys::exists(out()))
      for (const auto& e : fsys::directory_iterator(out()))
        if (!isTemporaryName(e.path().filename().string())) fsys::remove(e.path());
  };
  for (int round = 0; round < 8; ++round) {
    removeOutputs();
    const std::string call = calls[random() % calls.size()];
    const int when = 1 + static_cast<int>(random() % 6);
    // Mostly killed outright; now and then interrupted, which ends the run by the signal too.
    const bool interrupt = random() % 4 == 0;
    const int status = runKilledAt(call, when, interrupt ? "SIGINT" : "SIGKILL");
    if (WIFSIGNALED(status) && WTERMSIG(status) == (interrupt ? SIGINT : SIGKILL)) ++killed;
    if (!fsys::exists(out())) continue;  // killed before it made the folder
    for (const auto& e : fsys::directory_iterator(out())) {
      const std::string name = e.path().filename().string();
      const bool temporary = isTemporaryName(name);
      leftSome = leftSome || temporary;
      if (temporary && GetParam().named) continue;
      ASSERT_TRUE(expected.count(name)) << name << ", killed at " << call << " " << when << " (status " << status << ")";
      const std::string bytes = readFile(e.path());
      EXPECT_TRUE(bytes == expected[name]) << name << " holds " << bytes.size() << " bytes of " << expected[name].size()
                                           << ", killed at " << call << " " << when;
    }
  }
  EXPECT_GT(killed, 0) << "no run was killed";
  if (GetParam().named && !leftSome) {
    // At least one: killed as it locks its first temporary file, just made (the sanitizers' run-time
    // writes before the run's first write).
    removeOutputs();
    runKilledAt("flock", 1);
    for (const auto& e : fsys::directory_iterator(out())) leftSome = leftSome || isTemporaryName(e.path().filename().string());
    EXPECT_TRUE(leftSome) << "a run killed at its first lock left no temporary file";
  }
  const RunResult r = batch({"--to", "3", "--into", out(), "--quiet", "in"});
  EXPECT_EQ(r.status, 0) << r.err;
  const auto left = tree("mounted/out");
  EXPECT_TRUE(left == expected) << "every output whole, nothing else left: " << left.size() << " files";
}

INSTANTIATE_TEST_SUITE_P(FileSystems, LinuxKilled,
                         ::testing::Values(FileSystem{"tmpfs", "tmpfs", false}, FileSystem{"ext4", "ext4", false},
                                           FileSystem{"ext4NamedTemporaries", "ext4", true}),
                         [](const ::testing::TestParamInfo<FileSystem>& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace kelbar::testing
