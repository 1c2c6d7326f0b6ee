// kelbar-inspect on real files: each layout identified, damaged and foreign files explained, several
// files at once, options, and no file ever written.
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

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
}

// Every byte after the 24th record is counted and named: a further record, whole or cut, bytes
// that are none, and for layout 3 the end marker (or its absence) and what follows it.
TEST_F(Inspect, WhatFollowsTheLastRecordInEveryLayout) {
  const std::string leftOut = ", which a conversion leaves out";
  const auto bytes = [](std::size_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); };
  const auto further = [&](std::size_t n) { return bytes(n) + ", starting with a further whole record" + leftOut; };
  const auto cut = [&](std::size_t n) { return "a further record, cut short (" + bytes(n) + ")" + leftOut; };
  const auto other = [&](int layout, std::size_t n) {
    return bytes(n) + (n == 1 ? " that is" : " that are") +
           (layout == 3 ? " neither the end marker nor a further record" : " not a further record") + leftOut;
  };
  const char* names[] = {"", "layout 1 (Liant/RM)", "layout 2 (Microway)", "layout 3 (Microsoft)", "layout 4 (Lahey)"};
  struct Row {
    int layout;
    std::string rest, after;
  };
  std::vector<Row> rows;
  for (int layout = 1; layout <= 4; ++layout) {
    // A 25th record framed as the layout frames its records, without the lead byte and end marker.
    const std::string record = frameFile(layout, {bodies[0]}, false).substr(leadBytes(layout));
    std::string badMarker = record;
    badMarker.back() ^= 0x01;
    rows.push_back({layout, "", layout == 3 ? "nothing (a layout-3 file ends with its end marker 82; kelbar writes it)" : "nothing"});
    rows.push_back({layout, record, further(record.size())});
    rows.push_back({layout, record + record + "more", further(2 * record.size() + 4)});
    rows.push_back({layout, record.substr(0, 5000), cut(5000)});
    // Exactly one further record marker (for layout 3 the length byte of a full block).
    const std::size_t marker = layout == 3 ? 1 : layout == 4 ? 2 : 4;
    rows.push_back({layout, record.substr(0, marker), cut(marker)});
    rows.push_back({layout, "more", other(layout, 4)});
    rows.push_back({layout, layout == 3 ? "\x41" : "M", other(layout, 1)});
    if (layout != 3) rows.push_back({layout, badMarker, other(layout, record.size())});
  }
  const std::string three = frameFile(3, bodies);
  rows.push_back({3, "\x82", "nothing"});
  rows.push_back({3, "\x82x", "the end marker, then 1 byte" + leftOut});
  rows.push_back({3, "\x82" + three, "the end marker, then 151154 bytes" + leftOut});
  rows.push_back({3, std::string("\x83", 1), other(3, 1)});
  for (const Row& row : rows) {
    const std::string file = frameFile(row.layout, bodies, false) + row.rest;
    put("after.wth", file);
    const RunResult r = inspect({"after.wth"});
    EXPECT_EQ(r.out, wholeBlock("after.wth", names[row.layout], row.after)) << row.layout << " + " << row.rest.size();
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
  }
}

// A layout-3 record longer than 6200 bytes is whole for kelbar, which keeps its first 6200 bytes.
TEST_F(Inspect, LayoutThreeRecordsLongerThanKelbarKeeps) {
  auto longer = bodies;
  longer[5] += std::string(100, 'L');
  longer[19] += std::string(800, 'M');
  put("long.wth", frameFile(3, longer));
  const RunResult r = inspect({"long.wth"});
  std::string expected = wholeBlock("long.wth", "layout 3 (Microsoft)");
  expected.insert(expected.find("  after the 24th record"),
                  "  record 6 holds 6300 bytes: kelbar keeps the first 6200\n"
                  "  record 20 holds 7000 bytes: kelbar keeps the first 6200\n");
  EXPECT_EQ(r.out, expected);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.status, 0);
}

// The header as kelbar edits it: name bytes other than printable ASCII, and the backslash itself,
// escaped; latitude and longitude at kelbar's width of seven, which a sign and three digits fill.
TEST_F(Inspect, HeaderFieldsAtTheirEdges) {
  struct Row {
    Header header;
    std::string name, latitude, longitude;
  };
  Header del, wide, wider;
  del.name = std::string("DEL\x7F back\\slash\x1F ", 17) + "\xE9  ";
  wide.latitude = -122.43f;
  wide.longitude = -179.99f;
  wider.latitude = 10000.0f;
  wider.longitude = -1000.0f;
  const Row rows[] = {
      {del, "DEL\\x7F back\\\\slash\\x1F \\xE9  ", "37.77", "122.22"},
      {wide, "TEST SITE 01        ", "-122.43", "-179.99"},
      {wider, "TEST SITE 01        ", "*******", "*******"},
  };
  for (const Row& row : rows) {
    ASSERT_EQ(row.header.name.size(), 20u);
    put("h.wth", frameFile(2, makeBodies(24, 5, row.header)));
    const RunResult r = inspect({"h.wth"});
    EXPECT_EQ(r.out, "h.wth: layout 2 (Microway), 24 whole records\n"
                     "  weather name: \"" + row.name + "\"\n"
                     "  year:         1987\n"
                     "  latitude:     " + row.latitude + "\n"
                     "  longitude:    " + row.longitude + "\n"
                     "  time zone:    8\n"
                     "  file type:    60-bit, Solar Data on File\n"
                     "  after the 24th record: nothing\n")
        << row.name;
    EXPECT_EQ(r.status, 0) << row.name;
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

// On Linux a device name is an ordinary file to kelbar-inspect, and a directory, which would open
// but not read, is said to be a folder.
TEST_F(Inspect, LinuxDeviceNamesAreFilesAndDirectoriesAreFolders) {
  put("good.wth", frameFile(1, bodies));
  fsys::create_directory(at("adir"));
  put("CON", frameFile(4, bodies));
  const RunResult r = inspect({"adir", "CON"});
  EXPECT_EQ(r.out, wholeBlock("CON", "layout 4 (Lahey)") +
                       "  kelbar reads CON as the console (standard output); name it ./CON\n");
  EXPECT_EQ(r.err, "kelbar-inspect: adir: a folder, not a file\n");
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
  r = inspect({"-x\x1b[2K", "file"});  // an option is shown as escaped as a name
  EXPECT_TRUE(r.err.starts_with("kelbar-inspect: unknown option -x\\x1B[2K\nusage: ")) << r.err;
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

// A name can hold any byte but the slash: controls and invalid UTF-8 are shown escaped on both
// outputs, so a name cannot forge a line; other UTF-8 is shown as it is.
TEST_F(Inspect, LinuxNamesAreShownEscaped) {
  const std::string forged = "x: not whole\rgood.wth: layout 4 (Lahey), 24 whole records\n\x1b[2K";
  const std::string shown = "x: not whole\\x0Dgood.wth: layout 4 (Lahey), 24 whole records\\x0A\\x1B[2K";
  put(forged, frameFile(1, bodies).substr(0, 100));
  put("m\xC3\xA9t\xE9o \\.wth", frameFile(2, bodies));
  const RunResult r = inspect({forged, "m\xC3\xA9t\xE9o \\.wth", "gone\x7F\n.wth", "\x9B"});
  EXPECT_EQ(r.out, shown + ": not whole: it starts as layout 1 (Liant/RM), and record 1 fails there: end of file\n\n" +
                       wholeBlock("m\xC3\xA9t\\xE9o \\\\.wth", "layout 2 (Microway)"));
  EXPECT_EQ(r.err, "kelbar-inspect: gone\\x7F\\x0A.wth: the file or its directory does not exist\n"
                   "kelbar-inspect: \\x9B: the file or its directory does not exist\n");
  const RunResult layout = inspect({"--layout", forged});
  EXPECT_EQ(layout.err, shown + ": not whole: it starts as layout 1 (Liant/RM), and record 1 fails there: end of file\n");
}

// kelbar takes a bare device name, with any extension, for the device; kelbar-inspect reads the file
// of that name on Linux and says so. On Windows it hands the name over as it stands and reads the
// device too; some names the system itself takes for devices in every folder.
TEST_F(Inspect, DeviceNamesGetALine) {
  if (isWindowsProgram(KELBAR_INSPECT_BINARY)) {
    put("err.wth", frameFile(3, bodies));
    RunResult r = inspect({"err.wth"});
    EXPECT_EQ(r.err, "kelbar-inspect: err.wth: the system could not read or position the file\n"
                     "kelbar-inspect: err.wth: kelbar reads ERR as standard error, and so did kelbar-inspect; "
                     "name it .\\err.wth\n");
    // What the null device gives depends on the system (Wine has none); the line is the same.
    r = inspect({"nul.wth"});
    EXPECT_NE((r.out + r.err).find("kelbar reads NUL as the null device, and so did kelbar-inspect: Windows takes "
                                   "the name for a device in every folder\n"),
              std::string::npos)
        << r.out << r.err;
    return;
  }
  struct Row {
    std::string name, line;
  };
  const Row rows[] = {
      {"aux.wth", "kelbar reads AUX as the serial port"},
      {"Line", "kelbar reads LINE as the serial port"},
      {"con.WTH", "kelbar reads CON as the console (standard output)"},
      {"user.wth", "kelbar reads USER as the console (standard output)"},
      {"err.wth", "kelbar reads ERR as standard error"},
      {"nul.wth", "kelbar reads NUL as the null device"},
      {"lpt2.wth", "kelbar reads LPT2 as the printer"},
      {"PRN.old", "kelbar reads PRN as the printer"},
  };
  for (const Row& row : rows) {
    put(row.name, frameFile(3, bodies));
    RunResult r = inspect({row.name});
    EXPECT_EQ(r.out, wholeBlock(row.name, "layout 3 (Microsoft)") + "  " + row.line + "; name it ./" + row.name + "\n");
    EXPECT_EQ(r.status, 0);
    r = inspect({"--layout", row.name});
    EXPECT_EQ(r.out, "3\n");
    EXPECT_EQ(r.err, "kelbar-inspect: " + row.name + ": " + row.line + "; name it ./" + row.name + "\n");
  }
  // A name with a folder in it is a file for kelbar too.
  fsys::create_directory(at("archive"));
  put("archive/nul.wth", frameFile(3, bodies));
  put("aux.d", frameFile(3, bodies));
  for (const std::string name : {"archive/nul.wth", "./aux.d"}) {
    const RunResult r = inspect({name});
    EXPECT_EQ(r.out, wholeBlock(name, "layout 3 (Microsoft)")) << name;
  }
  // Missing, the file is reported, and the device still named.
  const RunResult r = inspect({"com1.wth"});
  EXPECT_EQ(r.err, "kelbar-inspect: com1.wth: the file or its directory does not exist\n"
                   "kelbar-inspect: com1.wth: kelbar reads COM1 as the serial port; name it ./com1.wth\n");
}

// A relative name as long as the system takes (4095 bytes with the terminating NUL in 4096) is
// read under that name: nothing is put before it. Built and removed below the test folder one
// component at a time, since the whole path from the root is longer than the system takes.
TEST_F(Inspect, LinuxRelativeNamesAsLongAsTheSystemTakes) {
  for (const std::size_t length : {std::size_t{4094}, std::size_t{4095}}) {
    std::vector<std::string> folders;
    std::string name;
    while (length - name.size() > 201) {
      folders.push_back(std::string(199, 'd') + std::to_string(folders.size() % 10));
      name += folders.back() + "/";
    }
    const std::string file(length - name.size(), 'f');
    name += file;
    ASSERT_EQ(name.size(), length);
    int fd = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY);
    for (const std::string& folder : folders) {
      ASSERT_EQ(::mkdirat(fd, folder.c_str(), 0755), 0);
      const int next = ::openat(fd, folder.c_str(), O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = next;
    }
    const std::string weather = frameFile(1, bodies);
    const int out = ::openat(fd, file.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(out, 0);
    ASSERT_EQ(::write(out, weather.data(), weather.size()), static_cast<ssize_t>(weather.size()));
    ::close(out);
    const RunResult r = inspect({name});
    EXPECT_EQ(r.out, wholeBlock(name, "layout 1 (Liant/RM)")) << length;
    EXPECT_EQ(r.err, "") << length;
    EXPECT_EQ(r.status, 0) << length;
    // Removed from the deepest folder up, each by its parent's descriptor.
    ::unlinkat(fd, file.c_str(), 0);
    for (auto folder = folders.rbegin(); folder != folders.rend(); ++folder) {
      const int parent = ::openat(fd, "..", O_RDONLY | O_DIRECTORY);
      ::close(fd);
      fd = parent;
      ::unlinkat(fd, folder->c_str(), AT_REMOVEDIR);
    }
    ::close(fd);
  }
}

// A writer that opens the named pipe while kelbar-inspect waits for one is waited for: its bytes are
// read whole, whether it writes them at once or holds the pipe open and writes them only after the
// wait for a writer has run out.
TEST_F(Inspect, LinuxNamedPipeWhoseWriterComesDuringTheWait) {
  for (const bool writesLater : {false, true}) {
    SCOPED_TRACE(writesLater ? "a writer that writes later" : "a writer that writes at once");
    ASSERT_EQ(::mkfifo(at("fifo.wth").c_str(), 0644), 0);
    const LateWriterRun run =
        runWithLateWriter(KELBAR_INSPECT_BINARY, {"fifo.wth"}, dir.path(), at("fifo.wth"), frameFile(2, bodies), writesLater);
    ASSERT_TRUE(run.heldInWait) << "never seen waiting for a writer: " << run.result.err;
    EXPECT_EQ(run.readWaited, writesLater) << "the open pipe is read, waiting for its bytes";
    ASSERT_FALSE(run.result.timedOut);
    EXPECT_EQ(run.result.out, wholeBlock("fifo.wth", "layout 2 (Microway)"));
    EXPECT_EQ(run.result.err, "");
    EXPECT_EQ(run.result.status, 0);
    ::unlink(at("fifo.wth").c_str());
  }
}

// A read that fails partway through the file (EIO on the third, injected by strace) is a reason
// on standard error, not an end of file; a report that cannot be written gives status 1.
TEST_F(Inspect, LinuxReadThatFailsAndReportThatCannotBeWritten) {
  put("a.wth", frameFile(1, bodies));
  if (!stracePath().empty()) {
    RunOptions options;
    options.directory = dir.path();
    // LeakSanitizer, in the sanitizer build, cannot work under a tracer.
    const RunResult r = runProgram(stracePath(), {"-qq", "-o", "/dev/null", "-E", "ASAN_OPTIONS=detect_leaks=0", "-P",
                                                  at("a.wth"), "-e", "inject=read:error=EIO:when=3",
                                                  KELBAR_INSPECT_BINARY, "a.wth"},
                                   options);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kelbar-inspect: a.wth: the system could not read or position the file\n");
    EXPECT_EQ(r.status, 1);
  }
  RunOptions full;
  full.outputPath = "/dev/full";
  const RunResult r = inspect({"a.wth"}, full);
  EXPECT_EQ(r.err, "kelbar-inspect: could not write the report\n");
  EXPECT_EQ(r.status, 1);
  // Help or a version that cannot be written ends with status 1, as kelbar-batch's does.
  for (const char* option : {"--help", "--version"}) {
    const RunResult help = inspect({option}, full);
    EXPECT_EQ(help.err, "") << option;
    EXPECT_EQ(help.status, 1) << option;
  }
}

// A named pipe with no writer is reported at once and the next file inspected; a writer that has the
// pipe open but writes only later is waited for, and the stream read whole.
TEST_F(Inspect, LinuxNamedPipeWithoutWriter) {
  ASSERT_EQ(::mkfifo(at("fifo.wth").c_str(), 0644), 0);
  put("good.wth", frameFile(4, bodies));
  RunOptions bounded;
  bounded.timeoutSeconds = 20;
  RunResult r = inspect({"fifo.wth", "good.wth"}, bounded);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, wholeBlock("good.wth", "layout 4 (Lahey)"));
  EXPECT_EQ(r.err, "kelbar-inspect: fifo.wth: a named pipe with no writer\n");
  EXPECT_EQ(r.status, 1);

  const int writer = feedFifo(at("fifo.wth"), frameFile(2, bodies), 2);  // its open waits for the reader
  r = inspect({"fifo.wth"}, bounded);
  stopWriter(writer);
  ASSERT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, wholeBlock("fifo.wth", "layout 2 (Microway)"));
  EXPECT_EQ(r.status, 0);

  // A pipe without a name whose writer has gone and left nothing is an empty stream, as ever.
  RunOptions emptyPipe = bounded;
  emptyPipe.input = "";
  emptyPipe.inputThroughPipe = true;
  r = inspect({"/dev/stdin"}, emptyPipe);
  EXPECT_EQ(r.out, "/dev/stdin: matches no layout: it is shorter than the 4 lead bytes\n");
  EXPECT_EQ(r.err, "");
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
