// The Windows programs under Wine: the same bytes as the Linux build, exact command lines given
// through CreateProcessW (the command-tail rules end to end), names in any script, the prompt, and
// the opening errors of the Windows file system.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "end_to_end/e2e.h"
#include "end_to_end/json_value.h"
#include "end_to_end/process_runner.h"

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

// The name with every `from` turned into `to`.
std::string withSlashes(std::string name, char from, char to) {
  for (char& c : name)
    if (c == from) c = to;
  return name;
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
  // kelbar-inspect.exe started with exactly this command line; its lines ended by CR LF.
  RunResult inspectLine(const std::string& line, RunOptions options = {}) {
    if (options.directory.empty()) options.directory = dir.path();
    return runProgram(KELBAR_LAUNCHER, {"kelbar-inspect.exe", hex(line)}, options);
  }
  // kelbar-batch.exe started with exactly this command line.
  RunResult batchLine(const std::string& line) {
    return runProgram(KELBAR_LAUNCHER, {"kelbar-batch.exe", hex(line)}, here());
  }
  // The test directory as Windows names it: Wine's drive Z: is the Linux root.
  std::string windowsFolder() const { return withSlashes("Z:" + dir.path(), '/', '\\'); }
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

// A name answered from redirected input: UTF-8 as it stands (a byte-order mark at the start
// dropped), anything else in the console's code page (here, with no console, the OEM code page:
// 437 or 850, in both of which 0x81 is ü), through a file or a pipe.
TEST_F(Windows, NamesFromRedirectedInput) {
  put("1", input);
  const std::string zurich = "p_Z\xC3\xBCrich.wth";
  struct Row {
    std::string typed, created;
  };
  const Row rows[] = {
      {"\xEF\xBB\xBF" "bom.wth\r\n", "bom.wth"},
      {zurich + "\r\n", zurich},
      {"p_Z\x81rich.wth\r\n", zurich},
      {"\xEF\xBB\xBF" "p_Z\x81rich.wth\n", zurich},
      {"\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.wth", "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1.wth"},
  };
  for (const bool pipe : {false, true}) {
    for (const Row& row : rows) {
      RunOptions typed;
      typed.input = row.typed;
      typed.inputThroughPipe = pipe;
      const RunResult r = commandLine(R"(kelbar 1 "" 3 "")", typed);
      EXPECT_EQ(r.status, 0) << row.created << " " << pipe << "\n" << r.err;
      EXPECT_TRUE(getUtf8(row.created) == frameFile(3, bodies)) << row.created << " " << pipe;
      fsys::remove(fsys::path(dir.path()) / fsys::path(std::u8string(row.created.begin(), row.created.end())));
    }
  }
  EXPECT_EQ(dir.entries(), (std::vector<std::string>{"1"}));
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
  EXPECT_EQ(inspected.err, "kelbar-inspect: adir: a folder, not a file\r\n") << "said as what it is, as on Linux";
  EXPECT_TRUE(inspected.out.starts_with("in.wth: layout 1 (Liant/RM), 24 whole records\r\n")) << "no ./ before the name";
}

// The first line of each file's report, in order.
std::vector<std::string> reportLines(const std::string& out) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  for (std::size_t end; (end = out.find("\r\n", at)) != std::string::npos; at = end + 2)
    if (end > at && out[at] != ' ') lines.push_back(out.substr(at, end - at));
  return lines;
}

// Patterns are expanded by kelbar-inspect itself, as the C runtime would: the last component,
// letter case ignored, sorted, the directory part as typed; in double quotes too, since no Windows
// name holds a * or ?, and PowerShell quotes every argument that holds a blank.
TEST_F(Windows, InspectExpandsWildcards) {
  put("s1.wth", input);
  put("S2.WTH", frameFile(3, bodies));
  put("s10.wth", input.substr(0, 100));
  put("notes.txt", "lorem");
  fsys::create_directory(at("sub dir"));
  put("sub dir/a.wth", frameFile(4, bodies));
  const std::string whole1 = ": layout 1 (Liant/RM), 24 whole records", whole3 = ": layout 3 (Microsoft), 24 whole records";
  const std::string cut10 = "s10.wth: not whole: it starts as layout 1 (Liant/RM), and record 1 fails there: end of file";
  const std::string windowsDir = windowsFolder();
  struct Row {
    std::string line;
    std::vector<std::string> reports;
    std::string err;
    int status;
  };
  const Row rows[] = {
      {"kelbar-inspect s?.wth", {"s1.wth" + whole1, "S2.WTH" + whole3}, "", 0},
      {"kelbar-inspect *.WTH", {"s1.wth" + whole1, cut10, "S2.WTH" + whole3}, "", 1},
      {"kelbar-inspect \"sub dir\"\\*.wth", {"sub dir\\a.wth: layout 4 (Lahey), 24 whole records"}, "", 0},
      {"kelbar-inspect sub?dir/*", {}, "kelbar-inspect: no file matches sub?dir/*\r\n", 1},
      {"kelbar-inspect " + windowsDir + "\\S1.*", {windowsDir + "\\s1.wth" + whole1}, "", 0},
      {"kelbar-inspect \\\\?\\" + windowsDir + "\\s1.wth", {"\\\\?\\" + windowsDir + "\\s1.wth" + whole1}, "", 0},
      {"kelbar-inspect *.zip s1*", {"s1.wth" + whole1, cut10}, "kelbar-inspect: no file matches *.zip\r\n", 1},
      {"kelbar-inspect \"*.wth\"", {"s1.wth" + whole1, cut10, "S2.WTH" + whole3}, "", 1},
      {"kelbar-inspect \"" + windowsDir + "\\sub dir\\*.wth\"",
       {windowsDir + "\\sub dir\\a.wth: layout 4 (Lahey), 24 whole records"}, "", 0},
      {"kelbar-inspect \"s\"?.wth", {"s1.wth" + whole1, "S2.WTH" + whole3}, "", 0},
  };
  for (const Row& row : rows) {
    const RunResult r = inspectLine(row.line);
    EXPECT_EQ(reportLines(r.out), row.reports) << row.line;
    EXPECT_EQ(r.err, row.err) << row.line;
    EXPECT_EQ(r.status, row.status) << row.line;
  }
  EXPECT_EQ(inspectLine("kelbar-inspect --layout s1.*").out, "1\r\n");
  const RunResult two = inspectLine("kelbar-inspect --layout s?.wth");
  EXPECT_TRUE(two.err.starts_with("kelbar-inspect: --layout takes exactly one FILE\r\n")) << two.err;
  EXPECT_EQ(two.status, 2);
  // kelbar-batch expands its PATHs as kelbar-inspect does, quoted or not.
  const RunResult quoted = batchLine("kelbar-batch --to 2 --into out \"" + windowsDir + "\\sub dir\\*.wth\" \"s?.wth\"");
  EXPECT_EQ(quoted.err, "");
  EXPECT_EQ(quoted.out, "3 files: 3 converted, 0 copied (already in layout 2), 0 not converted\r\n");
  EXPECT_TRUE(get("out/s1.wth") == frameFile(2, bodies));
  EXPECT_TRUE(get("out/a.wth") == frameFile(2, bodies));
  EXPECT_TRUE(get("out/S2.WTH") == frameFile(2, bodies));
  // kelbar takes its names as they stand.
  const RunResult k = commandLine("kelbar 1 s?.wth 3 out.wth");
  EXPECT_EQ(k.err, report("6412", "OPEN", "s?.wth"));
  EXPECT_EQ(k.status, 1);
}

// A backslash before a closing quote keeps the quote ("out\" is out" and the rest of the line),
// as PowerShell writes 'C:\My Out\'. No Windows name holds a quote: kelbar-batch and kelbar-inspect
// say what happened and what to write instead, exit with status 2 and make nothing.
TEST_F(Windows, ArgumentsThatKeptAQuoteAreRefused) {
  put("in.wth", input);
  const std::string keeps = ": a backslash before a closing quote keeps the quote: write ";
  const std::string folder = windowsFolder() + "\\My Out";
  struct Row {
    std::string line, err;
  };
  const Row rows[] = {
      {R"(kelbar-batch --to 3 --into "out\" .)", "kelbar-batch: out\" ." + keeps + R"("out" or "out\\")"},
      {R"(kelbar-batch --to 3 . --into "out\")", "kelbar-batch: out\"" + keeps + R"("out" or "out\\")"},
      {"kelbar-batch --to 3 --into \"" + folder + "\\\" in.wth",
       "kelbar-batch: " + folder + "\" in.wth" + keeps + "\"" + folder + "\" or \"" + folder + "\\\\\""},
      {R"(kelbar-inspect "sub dir\")", "kelbar-inspect: sub dir\"" + keeps + R"("sub dir" or "sub dir\\")"},
      {R"(kelbar-inspect --layout in.wth "\")", "kelbar-inspect: \": a backslash before a closing quote keeps the quote"},
  };
  for (const Row& row : rows) {
    const RunResult r = row.line.starts_with("kelbar-batch") ? batchLine(row.line) : inspectLine(row.line);
    EXPECT_EQ(r.err, row.err + "\r\n") << row.line;
    EXPECT_EQ(r.out, "") << row.line;
    EXPECT_EQ(r.status, 2) << row.line;
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"in.wth"}) << row.line;
  }
}

// --json with the matches of wildcards and a name in another script: one line each, ended by CR LF,
// the names as UTF-8 and the backslash as the separator it is (name_bytes null for either).
TEST_F(Windows, InspectJsonLines) {
  put("s1.wth", input);
  put("S2.WTH", frameFile(3, bodies));
  fsys::create_directory(at("sub dir"));
  put("sub dir/a.wth", frameFile(4, bodies));
  const std::string zurich = "Z\xC3\xBCrich \xE2\x98\x80.dat";
  put(zurich, input.substr(0, 7000));
  const RunResult r = inspectLine("kelbar-inspect --json *.wth \"sub dir\"\\*.wth \"" + zurich + "\" missing.wth");
  struct Line {
    std::string name;
    bool whole;
    std::string layout;
  };
  const Line expected[] = {{"s1.wth", true, "1"},
                           {"S2.WTH", true, "3"},
                           {"sub dir\\a.wth", true, "4"},
                           {zurich, false, "1"},
                           {"missing.wth", false, ""}};
  std::size_t at = 0;
  for (const Line& line : expected) {
    const std::size_t end = r.out.find("\r\n", at);
    ASSERT_NE(end, std::string::npos) << r.out;
    std::string why;
    const std::optional<JsonValue> json = parseJson(r.out.substr(at, end - at), &why);
    ASSERT_TRUE(json) << why << ": " << r.out.substr(at, end - at);
    EXPECT_EQ((*json)["name"].text, line.name);
    EXPECT_EQ((*json)["name_bytes"].kind, JsonValue::null) << line.name;
    EXPECT_EQ((*json)["whole"].truth, line.whole) << line.name;
    EXPECT_EQ((*json)["layout"].text, line.layout) << line.name;
    at = end + 2;
  }
  EXPECT_EQ(at, r.out.size()) << r.out;
  EXPECT_EQ(r.err, "kelbar-inspect: missing.wth: the file or its directory does not exist\r\n");
  EXPECT_EQ(r.status, 1);
}

// A name a wildcard found is a file on disk: kelbar-inspect opens it through its \\?\ full path,
// so that aux.wth and com1.wth are read as the files they are (not the serial port, which hangs),
// names ending in a dot or a blank, which the system otherwise cuts, open too, and a file named -
// is not standard input.
TEST_F(Windows, NamesFoundByWildcardsAreFiles) {
  const std::string three = frameFile(3, bodies);
  for (const char* name : {"aux.wth", "com1.wth", "Lpt2.WTH", "dot.", "blank ", "-"}) put(name, three);
  const std::string whole3 = ": layout 3 (Microsoft), 24 whole records";
  const std::string serial = "  kelbar reads AUX as the serial port: Windows takes the name for a device in every folder";
  RunOptions bounded;
  bounded.timeoutSeconds = 20;
  const RunResult all = inspectLine("kelbar-inspect *", bounded);
  EXPECT_FALSE(all.timedOut);
  EXPECT_EQ(reportLines(all.out), (std::vector<std::string>{"-" + whole3, "aux.wth" + whole3, "blank " + whole3,
                                                            "com1.wth" + whole3, "dot." + whole3, "Lpt2.WTH" + whole3}));
  EXPECT_NE(all.out.find(serial + "\r\n"), std::string::npos) << all.out;
  EXPECT_EQ(all.err, "");
  EXPECT_EQ(all.status, 0);
  for (const char* pattern : {"aux.*", "com?.wth", "lpt2*", "dot*", "blank*"}) {
    const RunResult one = inspectLine(std::string("kelbar-inspect --layout ") + pattern, bounded);
    EXPECT_EQ(one.out, "3\r\n") << pattern << one.err;
    EXPECT_EQ(one.status, 0) << pattern;
  }
  // Typed, the name is what kelbar would open: the device, which is not a weather file.
  const RunResult typed = inspectLine("kelbar-inspect --layout lpt2.wth", bounded);
  EXPECT_EQ(typed.out, "");
  EXPECT_EQ(typed.status, 1);
}

// Names that kelbar hands to the system as files' and Windows opens as its devices (any extension,
// any folder, COM1 to COM9): found by a wildcard they are read as the files they are, with the line
// that says kelbar would read the device.
TEST_F(Windows, NamesWindowsOpensAsDevicesGetALine) {
  fsys::create_directory(at("sub"));
  for (const char* name : {"aux.tar.wth", "COM9.wth", "auxiliary.wth", "sub/aux.wth"}) put(name, frameFile(3, bodies));
  const std::string whole3 = ": layout 3 (Microsoft), 24 whole records";
  const std::string every = ": Windows takes the name for a device in every folder\r\n";
  RunOptions bounded;
  bounded.timeoutSeconds = 20;
  const RunResult r = inspectLine("kelbar-inspect *.wth sub\\*", bounded);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(reportLines(r.out), (std::vector<std::string>{"aux.tar.wth" + whole3, "auxiliary.wth" + whole3,
                                                          "COM9.wth" + whole3, "sub\\aux.wth" + whole3}));
  // Each report ends with its line, or with its last record's words when the name is a file's.
  struct Ending {
    std::string name, last;
  };
  const Ending endings[] = {
      {"aux.tar.wth", "  kelbar reads AUX as the serial port" + every},
      {"auxiliary.wth", "  after the 24th record: nothing\r\n"},
      {"COM9.wth", "  kelbar reads COM9 as the serial port" + every},
      {"sub\\aux.wth", "  kelbar reads AUX as the serial port" + every},
  };
  for (std::size_t i = 0; i < std::size(endings); ++i) {
    const std::size_t start = r.out.find(endings[i].name + whole3);
    ASSERT_NE(start, std::string::npos) << endings[i].name;
    const std::size_t end = i + 1 < std::size(endings) ? r.out.find("\r\n\r\n", start) + 2 : r.out.size();
    EXPECT_TRUE(r.out.substr(0, end).ends_with(endings[i].last)) << endings[i].name << "\n" << r.out.substr(start, end - start);
  }
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// Each program started with no argument on a terminal of its own (a pseudo-terminal, which Wine
// makes a console with this one process on it, as Explorer's window for a double click is): the
// usage, then the request on the last line, and the window stays until a key is typed. Started
// from a console that others share, every other test here, they never wait.
TEST(WindowsOwnWindow, EveryProgramWaitsForAKeyInAWindowOfItsOwn) {
  struct Row {
    std::string program, usage;  // a line of its usage
    std::string key;             // typed at the request
    int status;                  // -1: any but the usage's 2, the end of an interrupt
  };
  const Row rows[] = {
      {KELBAR_BINARY, "useage: KELBAR type1 infile type2 outfile", "x", 2},
      {KELBAR_INSPECT_BINARY, "Exit status: 0 when every FILE is a whole weather file", "x", 2},
      {KELBAR_BATCH_BINARY, "Exit status: 0 when every file was converted", "x", 2},
      // Ctrl-C at the request ends kelbar-batch as it ends a run: no status of its own.
      {KELBAR_BATCH_BINARY, "Exit status: 0 when every file was converted", "\x03", -1},
  };
  for (const Row& row : rows) {
    const std::string& program = row.program;
    const int master = ::posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master, 0);
    ASSERT_TRUE(::grantpt(master) == 0 && ::unlockpt(master) == 0);
    const std::string terminal = ::ptsname(master);
    std::vector<std::string> all{emulatorFor(program)};
    std::vector<char*> argv = execArguments(all, program, {});
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::setsid();  // the terminal becomes the controlling one, as a console window's is
      const int tty = ::open(terminal.c_str(), O_RDWR);
      if (tty < 0 || ::dup2(tty, 0) < 0 || ::dup2(tty, 1) < 0 || ::dup2(tty, 2) < 0) ::_exit(126);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ASSERT_GT(pid, 0);
    // The screen is read until the request shows or the program ends without it; one key then. The
    // bound only stops a test that hangs.
    const std::string request = "Press any key to close this window.";
    std::string shown;
    const bool typed = watchTerminal(master, 60, shown, [&] {
      return shown.find(request) != std::string::npos &&
             ::write(master, row.key.data(), row.key.size()) == static_cast<ssize_t>(row.key.size());
    });
    bool timedOut = false;
    const int status = waitBounded(pid, 30, timedOut);
    ::close(master);
    ASSERT_FALSE(timedOut) << program << ": " << shown;
    EXPECT_TRUE(typed) << program << " ended without the request: " << shown;
    EXPECT_LT(shown.find(row.usage), shown.find(request)) << program << ": the usage comes first: " << shown;
    if (row.status >= 0)
      EXPECT_EQ(status, row.status) << program << ": the usage's status, the key typed";
    else
      EXPECT_NE(status, 2) << program << ": ended by Ctrl-C, not by its own status";
  }
}

// A path of 400 characters, absolute and relative, in both programs (names past MAX_PATH are
// handed to the system as \\?\ paths; Wine itself has no such limit, so this shows that such a
// name still reaches the right file, and that reports show it whole).
TEST_F(Windows, PathsOf400Characters) {
  // Directories of 60 characters, the last one shorter, so that the input's full name is 400.
  const std::string windowsDir = windowsFolder() + "\\";
  std::string relative;
  for (std::size_t left = 400 - windowsDir.size() - 6; left > 0;) {
    const std::size_t segment = left > 61 ? 60 : left;
    relative += std::string(segment - 1, 'd') + "\\";
    left -= segment;
  }
  fsys::create_directories(at(withSlashes(relative, '\\', '/')));
  put(withSlashes(relative, '\\', '/') + "in.wth", input);
  const std::string in = windowsDir + relative + "in.wth";
  ASSERT_EQ(in.size(), 400u);
  ASSERT_GT(relative.size(), 260u);
  const RunResult converted = commandLine("kelbar 1 \"" + in + "\" 3 " + relative + "out.wth");
  EXPECT_EQ(converted.status, 0) << converted.err;
  EXPECT_EQ(converted.out, completedConsole());
  const RunResult inspected = inspectLine("kelbar-inspect " + windowsDir + relative + "*.wth");
  EXPECT_EQ(reportLines(inspected.out),
            (std::vector<std::string>{in + ": layout 1 (Liant/RM), 24 whole records",
                                      windowsDir + relative + "out.wth: layout 3 (Microsoft), 24 whole records"}));
  EXPECT_EQ(inspected.status, 0) << inspected.err;
  const RunResult layout = inspectLine("kelbar-inspect --layout " + relative + "out.wth");
  EXPECT_EQ(layout.out, "3\r\n");
  // Refusals name the whole path; the same-file check sees through the two forms of one name.
  const RunResult same = commandLine("kelbar 1 " + in + " 2 " + relative + "IN.WTH");
  EXPECT_EQ(same.err, report("6413", "OPEN", relative + "IN.WTH"));
  const RunResult exists = commandLine("kelbar 1 " + in + " 2 " + windowsDir + relative + "out.wth");
  EXPECT_EQ(exists.err, report("6415", "OPEN", windowsDir + relative + "out.wth"));
  const RunResult missing = commandLine("kelbar 1 " + relative + "missing.wth 2 x.wth");
  EXPECT_EQ(missing.err, report("6416", "OPEN", relative + "missing.wth"));
}

// The Windows ways of asking kelbar-inspect for its usage; its lines end in CR LF.
TEST_F(Windows, InspectUsageAndLineEnds) {
  const RunResult help = inspectLine("kelbar-inspect --help");
  ASSERT_TRUE(help.out.starts_with("usage: kelbar-inspect [-h | --help] [--version] [--] FILE...\r\n")) << help.out;
  for (const char* line : {"kelbar-inspect /?", "kelbar-inspect -h", R"(kelbar-inspect "/?" x.wth)"}) {
    const RunResult r = inspectLine(line);
    EXPECT_EQ(r.out, help.out) << line;
    EXPECT_EQ(r.status, 0) << line;
  }
  put("in.wth", input);
  const RunResult r = inspectLine("kelbar-inspect in.wth missing.wth");
  EXPECT_EQ(r.out, "in.wth: layout 1 (Liant/RM), 24 whole records\r\n"
                   "  weather name: \"TEST SITE 01        \"\r\n"
                   "  year:         1987\r\n"
                   "  latitude:     37.77\r\n"
                   "  longitude:    122.22\r\n"
                   "  time zone:    8\r\n"
                   "  file type:    60-bit, Solar Data on File\r\n"
                   "  after the 24th record: nothing\r\n");
  EXPECT_EQ(r.err, "kelbar-inspect: missing.wth: the file or its directory does not exist\r\n");
  EXPECT_EQ(r.status, 1);
  // After "--", "/?" is no option but a pattern, quoted or not: the root directory's one-character names.
  EXPECT_EQ(inspectLine(R"(kelbar-inspect -- "/?")").err, "kelbar-inspect: no file matches /?\r\n");
}

// kelbar-inspect.exe hands names to the system as they stand, so the device names are devices, read
// as streams; kelbar's own names of standard output and error, which cannot be read, are never files.
TEST_F(Windows, InspectDeviceNamesAreDevices) {
  put("USER", input);
  put("ERR", input);
  const RunResult r = runProgram(KELBAR_INSPECT_BINARY, {"NUL", "nul.wth", "USER", "ERR"}, here());
  const auto lines = [](const std::string& text) { return plainLines(KELBAR_INSPECT_BINARY, text); };
  const std::string nulLine =
      "  kelbar reads NUL as the null device, and so did kelbar-inspect: Windows takes the name for a device in every folder\n";
  EXPECT_EQ(lines(r.out), "NUL: matches no layout: it is shorter than the 4 lead bytes\n" + nulLine + "\n" +
                              "nul.wth: matches no layout: it is shorter than the 4 lead bytes\n" + nulLine);
  EXPECT_EQ(lines(r.err),
            "kelbar-inspect: USER: the system could not read or position the file\n"
            "kelbar-inspect: USER: kelbar reads USER as the console (standard output), and so did kelbar-inspect; name it .\\USER\n"
            "kelbar-inspect: ERR: the system could not read or position the file\n"
            "kelbar-inspect: ERR: kelbar reads ERR as standard error, and so did kelbar-inspect; name it .\\ERR\n");
  EXPECT_EQ(r.status, 1);
  // The advice holds: through a folder the name is the file.
  const RunResult file = runProgram(KELBAR_INSPECT_BINARY, {".\\USER"}, here());
  EXPECT_TRUE(lines(file.out).starts_with(".\\USER: layout 1 (Liant/RM), 24 whole records\n")) << file.out << file.err;
  EXPECT_EQ(file.status, 0);
}

}  // namespace
}  // namespace kelbar::testing
