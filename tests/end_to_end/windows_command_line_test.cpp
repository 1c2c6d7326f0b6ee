// The Windows programs under Wine: the same bytes as the Linux build, exact command lines given
// through CreateProcessW (the command-tail rules end to end), names in any script, the prompt, and
// the opening errors of the Windows file system.
#include <cstdio>
#include <filesystem>

#include "end_to_end/e2e.h"

namespace kelbar::testing {
namespace {

namespace fsys = std::filesystem;

std::string hex(const std::string& bytes) {
  std::string text;
  char two[3];
  for (const unsigned char c : bytes) {
    std::snprintf(two, sizeof two, "%02X", c);
    text += two;
  }
  return text;
}

class Windows : public EndToEnd {
 protected:
  RunOptions here() const {
    RunOptions options;
    options.directory = dir.path();
    return options;
  }
  // kelbar.exe started with exactly this command line.
  RunResult commandLine(const std::string& line, RunOptions options = {}) {
    if (options.directory.empty()) options.directory = dir.path();
    return runProgram(KELBAR_LAUNCHER, {"kelbar.exe", hex(line)}, options);
  }
  std::string getUtf8(const std::string& name) const {
    return readFile((fsys::path(dir.path()) / fsys::path(std::u8string(name.begin(), name.end()))).string());
  }
  const std::vector<Body> bodies = makeBodies(24, 91);
  const std::string input = frameFile(1, bodies);
};

// Console, report, status and every output byte, against the Linux build run on the same input.
TEST_F(Windows, SampleToEveryLayoutGivesTheLinuxBytes) {
  for (int to = 1; to <= 4; ++to) {
    const std::string out = "win" + std::to_string(to) + ".wth", linux = "lin" + std::to_string(to) + ".wth";
    const RunResult w = kelbar({"1", KELBAR_SAMPLE, std::to_string(to), out});
    const RunResult l = runProgram(KELBAR_LINUX_BINARY, {"1", KELBAR_SAMPLE, std::to_string(to), linux}, here());
    EXPECT_EQ(w.status, 0) << to;
    EXPECT_EQ(w.out, l.out) << to;
    EXPECT_EQ(w.err, l.err) << to;
    EXPECT_TRUE(get(out) == get(linux)) << to;
    const RunResult missing = kelbar({"1", "missing.wth", std::to_string(to), out});
    EXPECT_EQ(missing.out + missing.err,
              [&] {
                const RunResult m = runProgram(KELBAR_LINUX_BINARY, {"1", "missing.wth", "2", "x"}, here());
                return m.out + m.err;
              }());
  }
}

TEST_F(Windows, ExactCommandLines) {
  put("my sample.wth", input);
  const std::string zurich = "Z\xC3\xBCrich 1987.wth", athens = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.wth";
  put(zurich, input);
  fsys::create_directory(at("sub dir"));
  put("sub dir/in.wth", input);
  put("in.wth", input);
  struct Row {
    std::string line, output;
    int layout;
  };
  const Row converted[] = {
      {R"(kelbar 1 "my sample.wth" 3 "out put.wth")", "out put.wth", 3},
      {"kelbar\t1\t\"" + zurich + "\"   4  " + athens + "\t", athens, 4},
      {R"(kelbar 1 "sub dir\in.wth" 2 "sub dir\out.wth")", "sub dir/out.wth", 2},
      {R"("C:\some dir\kelbar.exe" 1 in"".wth 1 o"ut 1".wth)", "out 1.wth", 1},
      {R"(kelbar 1 "in.wth" 4 sub" "dir\four.wth)", "sub dir/four.wth", 4},
      {R"(kelbar 1 in.wth 2 "out to the end)", "out to the end", 2},
  };
  for (const Row& row : converted) {
    const RunResult r = commandLine(row.line);
    EXPECT_EQ(r.status, 0) << row.line << "\n" << r.err;
    EXPECT_EQ(r.out, completedConsole()) << row.line;
    EXPECT_TRUE(getUtf8(row.output) == frameFile(row.layout, bodies)) << row.line;
  }
  // Names that reach OPEN show in its report exactly as the tail rules made them.
  struct Refused {
    std::string line, number, name;
  };
  const Refused refused[] = {
      {R"(kelbar 1 "mis\"sing.wth" 2 x)", "6412", "mis\"sing.wth"},
      {R"(kelbar 1 a\\\"b 2 x)", "6412", "a\\\"b"},
      {R"(kelbar 1 C:\nowhere\x\in.wth 2 x)", "6416", "C:\\nowhere\\x\\in.wth"},
  };
  for (const Refused& row : refused) {
    const RunResult r = commandLine(row.line);
    EXPECT_EQ(r.err, report(row.number, "OPEN", row.name)) << row.line;
    EXPECT_EQ(r.status, 1) << row.line;
  }
  // The tail ends at a carriage return: only three arguments, so the usage text.
  const RunResult cut = commandLine("kelbar 1 in.wth 3\rout.wth");
  EXPECT_EQ(cut.status, 2);
  EXPECT_FALSE(fileExists(at("out.wth")));
}

TEST_F(Windows, EmptyArgumentsAndThePrompt) {
  put("1", input);
  RunOptions typed;
  typed.input = "  prompted.wth  \r\n";
  const RunResult r = commandLine(R"(kelbar 1 "" 3 "")", typed);
  auto rest = summaryLines({});
  rest.push_back("Processing completed");
  EXPECT_EQ(r.out, consoleText(bannerLines()) + "File name missing or blank - please enter file name\r\nUNIT 11? " +
                       "\r\n" + completedRun(rest));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(get("prompted.wth") == frameFile(3, bodies));
}

// What the Windows file system says where Linux says otherwise.
TEST_F(Windows, OpeningErrorsOfTheWindowsFileSystem) {
  put("in.wth", input);
  fsys::create_directory(at("adir"));
  put("ro.wth", "kept");
  fsys::permissions(at("ro.wth"), fsys::perms::owner_write | fsys::perms::group_write | fsys::perms::others_write,
                    fsys::perm_options::remove);
  struct Row {
    std::vector<std::string> args;
    std::string number, name;
  };
  const Row rows[] = {
      {{"1", "adir", "2", "out.wth"}, "6414", "adir"},  // a directory does not open as a file
      {{"1", "in.wth", "2", "bad<name>.wth"}, "6412", "bad<name>.wth"},
      {{"1", "in.wth", "2", "ro.wth"}, "6414", "ro.wth"},
      {{"1", "in.wth", "2", "IN.WTH"}, "6413", "IN.WTH"},
      {{"1", "in.wth", "2", ".\\adir\\..\\In.wth"}, "6413", ".\\adir\\..\\In.wth"},
      {{"1", "in.wth", "2", "nodir\\out.wth"}, "6416", "nodir\\out.wth"},
  };
  for (const Row& row : rows) {
    const RunResult r = kelbar(row.args);
    EXPECT_EQ(r.err, report(row.number, "OPEN", row.name)) << row.name;
    EXPECT_EQ(r.status, 1) << row.name;
  }
  EXPECT_EQ(get("ro.wth"), "kept");
  EXPECT_FALSE(fileExists(at("out.wth")));
  const RunResult inspected = runProgram(KELBAR_INSPECT_BINARY, {"adir", "in.wth"}, here());
  EXPECT_EQ(inspected.err, "kelbar-inspect: adir: access to the file is denied\n");
  EXPECT_TRUE(inspected.out.starts_with("in.wth: layout 1 (Liant/RM), 24 whole records\n")) << "no ./ before the name";
}

// kelbar-inspect.exe hands names to the system as they stand, so the device names are devices, read
// as streams; kelbar's own names of standard output and error, which cannot be read, are never files.
TEST_F(Windows, InspectDeviceNamesAreDevices) {
  put("USER", input);
  put("ERR", input);
  const RunResult r = runProgram(KELBAR_INSPECT_BINARY, {"NUL", "nul.wth", "USER", "ERR"}, here());
  const auto lines = [](std::string text) {
    std::erase(text, '\r');
    return text;
  };
  EXPECT_EQ(lines(r.out), "NUL: matches no layout: it is shorter than the 4 lead bytes\n\n"
                          "nul.wth: matches no layout: it is shorter than the 4 lead bytes\n");
  EXPECT_EQ(lines(r.err), "kelbar-inspect: USER: the system could not read or position the file\n"
                          "kelbar-inspect: ERR: the system could not read or position the file\n");
  EXPECT_EQ(r.status, 1);
}

}  // namespace
}  // namespace kelbar::testing
