// kelbar-inspect on real files: each layout identified, damaged and foreign files explained, several
// files at once, options, and no file ever written.
#include <filesystem>
#include <sys/stat.h>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

class Inspect : public EndToEnd {
 protected:
  // Its output with LF line ends, once they have been checked to be the system's own.
  RunResult inspect(const std::vector<std::string>& args, RunOptions options = {}) {
    if (options.directory.empty()) options.directory = dir.path();
    RunResult r = runProgram(KELBAR_INSPECT_BINARY, args, options);
    r.out = plainLines(KELBAR_INSPECT_BINARY, r.out);
    r.err = plainLines(KELBAR_INSPECT_BINARY, r.err);
    return r;
  }
  static std::string wholeBlock(const std::string& name, const std::string& layout, const std::string& after = "nothing") {
    return name + ": " + layout + ", 24 whole records\n"
           "  weather name: \"TEST SITE 01        \"\n"
           "  year:         1987\n"
           "  latitude:     37.77\n"
           "  longitude:    122.22\n"
           "  time zone:    8\n"
           "  file type:    60-bit, Solar Data on File\n"
           "  after the 24th record: " + after + "\n";
  }
  const std::vector<Body> bodies = makeBodies(24, 5);
};

TEST_F(Inspect, IdentifiesEachLayoutWithItsHeader) {
  const char* names[] = {"", "layout 1 (Liant/RM)", "layout 2 (Microway)", "layout 3 (Microsoft)", "layout 4 (Lahey)"};
  for (int layout = 1; layout <= 4; ++layout) {
    const std::string name = std::string("w").append(std::to_string(layout)).append(".wth");
    put(name, frameFile(layout, bodies));
    const RunResult r = inspect({name});
    EXPECT_EQ(r.out, wholeBlock(name, names[layout])) << layout;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  put("extra.wth", frameFile(2, bodies) + "more");
  EXPECT_EQ(inspect({"extra.wth"}).out,
            wholeBlock("extra.wth", "layout 2 (Microway)", "more bytes, which a conversion leaves out"));
  auto more = bodies;
  more.push_back(bodies[0]);
  put("extra3.wth", frameFile(3, more));
  EXPECT_EQ(inspect({"extra3.wth"}).out,
            wholeBlock("extra3.wth", "layout 3 (Microsoft)", "more bytes, which a conversion leaves out"));
  // Bytes after the end marker follow the 24th record too; without the marker nothing follows.
  const std::string three = frameFile(3, bodies);
  const std::string after = "more bytes, which a conversion leaves out";
  for (const auto& [file, rest] : {std::pair{three + three, after}, std::pair{three + "x", after},
                                   std::pair{frameFile(3, bodies, false), std::string("nothing")}}) {
    put("d3.wth", file);
    EXPECT_EQ(inspect({"d3.wth"}).out, wholeBlock("d3.wth", "layout 3 (Microsoft)", rest)) << file.size();
  }
}

TEST_F(Inspect, ExplainsFilesThatAreNotWhole) {
  const std::string lahey = frameFile(4, bodies);
  std::string marker = lahey;
  marker[1 + 5 * 6204 + 6203] = 0x00;  // the trailing marker of record 6
  std::string block = frameFile(3, bodies);
  block[1 + 129] = 0x7F;  // the trailing length byte of record 1's first block
  auto shorter = bodies;
  shorter[9].resize(6100);
  struct Row {
    std::string name, file, line;
  };
  const Row rows[] = {
      {"cut.wth", frameFile(1, bodies).substr(0, 23 * 6208), "it starts as layout 1 (Liant/RM), and record 24 fails there: end of file"},
      {"marker.wth", marker, "it starts as layout 4 (Lahey), and record 6 fails there: a marker that differs"},
      {"block.wth", block, "it starts as layout 3 (Microsoft), and record 1 fails there: a damaged block"},
      {"short.wth", frameFile(3, shorter), "it starts as layout 3 (Microsoft), and record 10 fails there: a short record"},
  };
  for (const Row& row : rows) {
    put(row.name, row.file);
    const RunResult r = inspect({row.name});
    EXPECT_EQ(r.out, row.name + ": not whole: " + row.line + "\n");
    EXPECT_EQ(r.status, 1);
  }
  put("empty.wth", "");
  put("text.txt", "lorem ipsum\n");
  RunResult r = inspect({"empty.wth", "text.txt"});
  EXPECT_EQ(r.out, "empty.wth: matches no layout: it is shorter than the 4 lead bytes\n\n"
                   "text.txt: matches no layout: its first bytes are 6C 6F 72 65\n");
  EXPECT_EQ(r.status, 1);
}

TEST_F(Inspect, SeveralFilesWithProblemsOnStandardError) {
  put("good.wth", frameFile(1, bodies));
  put("cut.wth", frameFile(2, bodies).substr(0, 6208));
  const RunResult r = inspect({"good.wth", "missing.wth", "cut.wth", ""});
  EXPECT_EQ(r.out, wholeBlock("good.wth", "layout 1 (Liant/RM)") + "\n" +
                       "cut.wth: not whole: it starts as layout 2 (Microway), and record 2 fails there: end of file\n");
  EXPECT_EQ(r.err, "kelbar-inspect: missing.wth: the file or its directory does not exist\n"
                   "kelbar-inspect: : an empty file name\n");
  EXPECT_EQ(r.status, 1);
}

// On Linux a device name is an ordinary file to kelbar-inspect, and a directory opens but cannot
// be read.
TEST_F(Inspect, LinuxDeviceNamesAreFilesAndDirectoriesFailToRead) {
  put("good.wth", frameFile(1, bodies));
  fsys::create_directory(at("adir"));
  put("CON", frameFile(4, bodies));
  const RunResult r = inspect({"adir", "CON"});
  EXPECT_EQ(r.out, wholeBlock("CON", "layout 4 (Lahey)"));
  EXPECT_EQ(r.err, "kelbar-inspect: adir: the system could not read or position the file\n");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(inspect({"good.wth", "CON"}).status, 0);
}

TEST_F(Inspect, Options) {
  RunResult r = inspect({"--help"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("usage: kelbar-inspect [-h | --help] [--version] [--] FILE...\n"));
  EXPECT_EQ(r.err, "");
  const RunResult h = inspect({"-h", "missing.wth"});
  EXPECT_EQ(h.out, r.out);
  EXPECT_EQ(h.status, 0);
  r = inspect({"--version"});
  EXPECT_EQ(r.out, "kelbar-inspect 1.0.0\n");
  r = inspect({});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with("usage: "));
  r = inspect({"-x", "file"});
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.err.starts_with("kelbar-inspect: unknown option -x\nusage: "));
  put("-odd.wth", frameFile(1, bodies));
  r = inspect({"--", "-odd.wth"});
  EXPECT_EQ(r.out, wholeBlock("-odd.wth", "layout 1 (Liant/RM)"));
}

// "-" is standard input, a redirected file or a pipe, read once; "./-" is the file named "-".
TEST_F(Inspect, StandardInput) {
  const std::string lahey = frameFile(4, bodies);
  put("w.wth", frameFile(1, bodies));
  put("-", frameFile(2, bodies));
  for (const bool pipe : {false, true}) {
    RunOptions options;
    options.input = lahey;
    options.inputThroughPipe = pipe;
    const RunResult r = inspect({"w.wth", "-", "./-"}, options);
    EXPECT_EQ(r.out, wholeBlock("w.wth", "layout 1 (Liant/RM)") + "\n" + wholeBlock("-", "layout 4 (Lahey)") + "\n" +
                         wholeBlock("./-", "layout 2 (Microway)"))
        << pipe;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
    options.input = lahey.substr(0, 5000);
    const RunResult cut = inspect({"--layout", "-"}, options);
    EXPECT_EQ(cut.out, "");
    EXPECT_EQ(cut.err, "-: not whole: it starts as layout 4 (Lahey), and record 1 fails there: end of file\n") << pipe;
    EXPECT_EQ(cut.status, 1);
  }
  RunOptions empty;
  empty.input = "";
  EXPECT_EQ(inspect({"-"}, empty).out, "-: matches no layout: it is shorter than the 4 lead bytes\n");
  RunOptions huge;
  huge.input = std::string((16u << 20) + 1, '\x40');
  huge.inputThroughPipe = true;
  const RunResult refused = inspect({"-"}, huge);
  EXPECT_EQ(refused.err, "kelbar-inspect: -: a stream longer than 16 MiB, more than any weather file; save it to a file "
                         "to inspect it\n");
  EXPECT_EQ(refused.status, 1);
}

// On Linux "/?" is a path like any other; on Windows it asks for the usage.
TEST_F(Inspect, LinuxSlashQuestionIsAFileName) {
  const RunResult r = inspect({"/?"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "kelbar-inspect: /?: the file or its directory does not exist\n");
  EXPECT_EQ(r.status, 1);
}

// For scripts: only the number of a whole file, else nothing on standard output.
TEST_F(Inspect, LayoutNumberOnly) {
  for (int layout = 1; layout <= 4; ++layout) {
    put("w.wth", frameFile(layout, bodies));
    const RunResult r = inspect({"--layout", "w.wth"});
    EXPECT_EQ(r.out, std::to_string(layout) + "\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.status, 0);
  }
  put("cut.wth", frameFile(2, bodies).substr(0, 6208));
  RunResult r = inspect({"--layout", "cut.wth"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "cut.wth: not whole: it starts as layout 2 (Microway), and record 2 fails there: end of file\n");
  EXPECT_EQ(r.status, 1);
  r = inspect({"--layout", "missing.wth"});
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.status, 1);
  r = inspect({"--layout", "w.wth", "cut.wth"});
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(r.err.starts_with("kelbar-inspect: --layout takes exactly one FILE\nusage: "));
  EXPECT_EQ(r.status, 2);
}

// Run as the user nobody when the tests run as root.
TEST_F(Inspect, LinuxNeverWritesAndReadsFilesItCannotWrite) {
  const std::string file = frameFile(3, bodies);
  put("ro.wth", file);
  fsys::permissions(at("ro.wth"), fsys::perms::owner_read | fsys::perms::group_read | fsys::perms::others_read);
  struct stat before {};
  ::stat(at("ro.wth").c_str(), &before);
  fsys::permissions(dir.path(), fsys::perms::all);
  RunOptions options;
  if (canSwitchUser()) options.userId = 65534;  // permission checks apply to this user
  const std::string copy = at("kelbar-inspect");
  fsys::copy_file(KELBAR_INSPECT_BINARY, copy);
  fsys::permissions(copy, fsys::perms::owner_all | fsys::perms::others_read | fsys::perms::others_exec |
                              fsys::perms::group_read | fsys::perms::group_exec);
  options.directory = dir.path();
  const RunResult r = runProgram(copy, {"ro.wth"}, options);
  EXPECT_EQ(r.status, 0) << r.err;
  struct stat after {};
  ::stat(at("ro.wth").c_str(), &after);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_TRUE(get("ro.wth") == file);
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"kelbar-inspect", "ro.wth"}));
}

}  // namespace
}  // namespace kelbar::testing
