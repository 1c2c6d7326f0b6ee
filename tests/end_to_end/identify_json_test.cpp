// kelbar-inspect --json: one line per file, in the order given, each a JSON object whose fields say
// what the text report says of the same file; and the reader the tests take the lines apart with.
#include <cstdio>
#include <cstdlib>

#include "end_to_end/e2e.h"
#include "end_to_end/json_value.h"

namespace kelbar::testing {
namespace {

// Every key, in its order, on every line.
const std::vector<std::string> keys = {"name",   "name_bytes",   "whole", "layout",      "layout_name", "fault",
                                       "lead_bytes", "header", "long_records", "after", "device_note", "error"};

// A header whose latitude and longitude need eight and nine significant digits to read back: six
// give 37.77 and 122.22, other floats.
Header unroundedHeader() {
  Header header;
  header.latitude = 0x1.2e28f8p+5f;    // 37.770004
  header.longitude = 0x1.e8e14ep+6f;   // 122.220024
  return header;
}

std::string layoutText(const JsonValue& line) {
  return "layout " + line["layout"].text + " (" + line["layout_name"].text + ")";
}

std::string twoDecimals(const JsonValue& number) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", number.value);
  return text;
}

// What the text report says of the file the line describes, made from the line's fields alone:
// standard output and standard error.
std::pair<std::string, std::string> reportOf(const JsonValue& line) {
  const std::string name = line["name"].text;
  std::string device;
  if (line["device_note"].kind == JsonValue::string) device = line["device_note"].text;
  if (line["error"].kind == JsonValue::string)
    return {"", "kelbar-inspect: " + name + ": " + line["error"].text + "\n" +
                    (device.empty() ? "" : "kelbar-inspect: " + name + ": " + device + "\n")};
  std::string out;
  if (line["whole"].truth) {
    const JsonValue& h = line["header"];
    out = name + ": " + layoutText(line) + ", 24 whole records\n" +
          "  weather name: \"" + h["weather_name"].text + "\"\n" +
          "  year:         " + h["year"].text + "\n" +
          "  latitude:     " + twoDecimals(h["latitude"]) + "\n" +
          "  longitude:    " + twoDecimals(h["longitude"]) + "\n" +
          "  time zone:    " + h["time_zone"].text + "\n" +
          "  file type:    " + h["file_type"].text + "\n";
    for (const JsonValue& r : line["long_records"].items)
      out += "  record " + r["record"].text + " holds " + r["bytes"].text + " bytes: kelbar keeps the first 6200\n";
    out += "  after the 24th record: " + line["after"]["description"].text + "\n";
  } else if (line["layout"].kind == JsonValue::number) {
    const JsonValue& fault = line["fault"];
    out = name + ": not whole: it starts as " + layoutText(line) + ", and record " + fault["record"].text +
          " fails there: " + fault["reason"].text + "\n";
  } else if (line["lead_bytes"].kind == JsonValue::null) {
    out = name + ": matches no layout: it is shorter than the 4 lead bytes\n";
  } else {
    out = name + ": matches no layout: its first bytes are";
    for (const JsonValue& byte : line["lead_bytes"].items) {
      char hex[4];
      std::snprintf(hex, sizeof hex, " %02X", static_cast<unsigned>(byte.value));
      out += hex;
    }
    out += "\n";
  }
  if (!device.empty()) out += "  " + device + "\n";
  return {out, ""};
}

class InspectJson : public EndToEnd {
 protected:
  RunResult inspect(const std::vector<std::string>& args) {
    RunOptions options;
    options.directory = dir.path();
    RunResult r = runProgram(KELBAR_INSPECT_BINARY, args, options);
    r.out = plainLines(KELBAR_INSPECT_BINARY, r.out);
    r.err = plainLines(KELBAR_INSPECT_BINARY, r.err);
    return r;
  }

  struct File {
    std::string name;
    std::optional<std::string> bytes;  // none: no such file
    std::string afterKind;             // of a whole file
    bool header = false;               // record 1 readable
    std::size_t afterBytes = 0;        // after the 24th record of a whole file
  };

  // Writes the files, then inspects them all with --json and each alone without: line by line, the
  // fields give back the text report, and the exit status is the text run's.
  void expectLinesMatchReports(const std::vector<File>& files) {
    std::vector<std::string> names;
    for (const File& f : files) {
      if (f.bytes) put(f.name, *f.bytes);
      names.push_back(f.name);
    }
    std::vector<std::string> args = names;
    args.insert(args.begin(), "--json");
    const RunResult json = inspect(args);
    EXPECT_EQ(json.status, inspect(names).status);
    std::vector<std::string> lines;
    for (std::size_t at = 0; at < json.out.size();) {
      const std::size_t end = json.out.find('\n', at);
      ASSERT_NE(end, std::string::npos) << "a line without its end: " << json.out.substr(at);
      lines.push_back(json.out.substr(at, end - at));
      at = end + 1;
    }
    ASSERT_EQ(lines.size(), files.size()) << json.out;
    std::string errors;
    for (std::size_t i = 0; i < files.size(); ++i) {
      const File& file = files[i];
      SCOPED_TRACE(file.name);
      std::string why;
      const std::optional<JsonValue> line = parseJson(lines[i], &why);
      ASSERT_TRUE(line) << why << ": " << lines[i];
      ASSERT_EQ(line->kind, JsonValue::object);
      const RunResult text = inspect({file.name});
      errors += text.err;
      const auto [out, err] = reportOf(*line);
      EXPECT_EQ(out, text.out);
      EXPECT_EQ(err, text.err);

      EXPECT_EQ(line->keys(), keys) << lines[i];
      // The name: shown as the report shows it, with its bytes beside it when they differ.
      const JsonValue& nameBytes = (*line)["name_bytes"];
      if ((*line)["name"].text != file.name) {
        ASSERT_EQ(nameBytes.kind, JsonValue::array) << lines[i];
        std::string bytes;
        for (const JsonValue& b : nameBytes.items) bytes += static_cast<char>(b.value);
        EXPECT_EQ(bytes, file.name);
      } else {
        EXPECT_EQ(nameBytes.kind, JsonValue::null) << lines[i];
      }
      // A fault only where a file starts as a layout and is not whole in it.
      const bool faulty = !(*line)["whole"].truth && (*line)["layout"].kind == JsonValue::number;
      EXPECT_EQ((*line)["fault"].kind, faulty ? JsonValue::object : JsonValue::null) << lines[i];

      // Numbers as numbers, with the values the file holds, and the kinds of what follows.
      const JsonValue& header = (*line)["header"];
      EXPECT_EQ(header.kind, file.header ? JsonValue::object : JsonValue::null) << lines[i];
      if (file.header) {
        const Header made = unroundedHeader();
        EXPECT_EQ(header["weather_name"].text, made.name);
        for (const char* key : {"year", "latitude", "longitude", "time_zone", "file_type_number"})
          EXPECT_EQ(header[key].kind, JsonValue::number) << key;
        EXPECT_EQ(header["year"].value, made.year);
        // Read back as a reader of floats reads the text: the very float the file holds.
        EXPECT_EQ(std::strtof(header["latitude"].text.c_str(), nullptr), made.latitude) << header["latitude"].text;
        EXPECT_EQ(std::strtof(header["longitude"].text.c_str(), nullptr), made.longitude) << header["longitude"].text;
        EXPECT_EQ(header["time_zone"].value, made.timeZone);
        EXPECT_EQ(header["file_type_number"].value, made.fileType);
      }
      const JsonValue& after = (*line)["after"];
      EXPECT_EQ(after.kind, file.afterKind.empty() ? JsonValue::null : JsonValue::object);
      if (!file.afterKind.empty()) {
        EXPECT_EQ(after["kind"].text, file.afterKind);
        EXPECT_EQ(after["bytes"].value, static_cast<double>(file.afterBytes));
      }
    }
    // Standard error says what it says without --json.
    EXPECT_EQ(json.err, errors);
  }

  const std::vector<Body> bodies = makeBodies(24, 5, unroundedHeader());
};

TEST_F(InspectJson, EachFileALineThatGivesBackItsReport) {
  auto longer = bodies;
  longer[5] += std::string(100, 'L');
  const std::string record2 = frameFile(2, {bodies[0]}, false);
  std::string block = frameFile(3, bodies);
  block[1 + 129] = 0x7F;  // the trailing length byte of record 1's first block
  expectLinesMatchReports({
      {"w1.wth", frameFile(1, bodies), "nothing", true, 0},
      {"w1 more.wth", frameFile(1, bodies) + frameFile(1, {bodies[1]}), "further_record", true, 6208},
      {"w2.wth", frameFile(2, bodies) + record2.substr(0, 5000), "cut_record", true, 5000},
      {"w3.wth", frameFile(3, longer, false) + "\x82x", "end_marker_then_bytes", true, 1},
      {"w4.wth", frameFile(4, bodies) + "more", "other_bytes", true, 4},
      {"damaged.wth", frameFile(1, bodies).substr(0, 100000), "", true},
      {"block.wth", block, "", false},
      {"text.txt", "lorem ipsum\n", "", false},
      {"empty.wth", "", "", false},
      {"missing.wth", std::nullopt, "", false},
  });
}

// Names that are no UTF-8, or hold a control character or a backslash, are shown escaped and their
// bytes given beside them; a name kelbar takes for a device gets its line.
TEST_F(InspectJson, LinuxNamesAndDevices) {
  expectLinesMatchReports({
      {"m\xC3\xA9t\xE9o \\.wth", frameFile(2, bodies), "nothing", true},
      {"m\xC3\xA9t\xC3\xA9o.wth", frameFile(2, bodies), "nothing", true},
      {"line\nfeed\x1B[2K.wth", frameFile(4, bodies).substr(0, 9000), "", true},
      {"aux.wth", frameFile(3, bodies), "nothing", true},
      {"com1.wth", std::nullopt, "", false},
  });
}

TEST_F(InspectJson, WithLayoutIsAUsageError) {
  put("w.wth", frameFile(1, bodies));
  for (const auto& args : {std::vector<std::string>{"--json", "--layout", "w.wth"}, {"--layout", "--json", "w.wth"}}) {
    const RunResult r = inspect(args);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("kelbar-inspect: --layout and --json do not go together\nusage: ")) << r.err;
    EXPECT_EQ(r.status, 2);
  }
}

}  // namespace
}  // namespace kelbar::testing
