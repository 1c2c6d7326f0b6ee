// Test-side weather files and console texts.
#include "end_to_end/weather_files.h"

#include <bit>
#include <cstdio>
#include <map>

namespace kelbar::testing {

// Builds weather files as byte strings and composes the console text that program runs are
// compared with. A file takes two steps: makeBodies fills record bodies from a seed and has
// putHeader write known fields into the first, then frameFile wraps the bodies in a layout's
// marks. recordBytes and leadBytes state the resulting sizes separately, so a change to the
// framing must be carried into them. Console text starts as vectors of lines, which consoleText
// and its two wrappers join.
std::string littleEndian(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  return {static_cast<char>(u), static_cast<char>(u >> 8), static_cast<char>(u >> 16), static_cast<char>(u >> 24)};
}

void putHeader(Body& body, const Header& h) {
  // The name must hold at least 20 bytes: a shorter one would shrink the body and shift every
  // later offset.
  body.replace(0, 20, h.name.substr(0, 20));
  body.replace(20, 4, littleEndian(h.year));
  body.replace(24, 4, littleEndian(std::bit_cast<std::int32_t>(h.latitude)));
  body.replace(28, 4, littleEndian(std::bit_cast<std::int32_t>(h.longitude)));
  body.replace(32, 4, littleEndian(h.timeZone));
  // Bytes 36 to 51 are skipped and keep their pseudo-random filling.
  body.replace(52, 4, littleEndian(h.fileType));
}

std::vector<Body> makeBodies(int count, std::uint32_t seed, const Header& header) {
  // The added 1 gives seed 0 a nonzero start. The state runs on from record to record, so a larger
  // count with the same seed begins with the same bodies.
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  std::vector<Body> bodies;
  for (int r = 0; r < count; ++r) {
    Body body(6200, '\0');
    for (char& c : body) {
      state = state * 6364136223846793005ull + 1442695040888963407ull;
      // The top byte is taken because the low bits of such a generator repeat after short periods.
      c = static_cast<char>(state >> 56);
    }
    if (r == 0) putHeader(body, header);
    bodies.push_back(body);
  }
  return bodies;
}

// Body plus framing: layout 3 cuts 6200 bytes into 48 blocks of 128 and one of 56, and 49 blocks
// with 2 mark bytes each add 98.
std::size_t recordBytes(int layout) { return layout == 3 ? 6298 : layout == 4 ? 6204 : 6208; }
std::size_t leadBytes(int layout) { return layout == 3 || layout == 4 ? 1 : 0; }

std::string frameFile(int layout, const std::vector<Body>& bodies, bool endMarker) {
  std::string file;
  if (layout == 3) file += '\x4B';
  if (layout == 4) file += '\xFD';
  for (const Body& body : bodies) {
    switch (layout) {
      // This length counts its own two 4-byte marks, 6200 + 8; layout 2 counts the body alone.
      case 1: file += littleEndian(6208) + body + littleEndian(6208); break;
      case 2: file += littleEndian(6200) + body + littleEndian(6200); break;
      case 4: file += "\xE1\x60" + body + "\x60\xE9"; break;
      default:
        for (std::size_t at = 0;; at += 128) {
          const std::size_t left = body.size() - at;
          // Strictly greater, so a body that is an exact multiple of 128 ends in a block marked
          // 128, not in an empty one. For 6200 bytes the last block is marked 56.
          if (left > 128) {
            file += '\x81' + body.substr(at, 128) + '\x81';
            continue;
          }
          file += static_cast<char>(left) + body.substr(at) + static_cast<char>(left);
          break;
        }
    }
  }
  if (layout == 3 && endMarker) file += '\x82';
  return file;
}

std::string consoleText(const std::vector<std::string>& lines) {
  std::string text;
  // Line ends go only between lines, so a list that closes with an empty string yields text ending
  // in CR LF.
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
  return text;
}

std::string completedRun(const std::vector<std::string>& lines) { return consoleText(lines) + "\r\n"; }

std::string stoppedRun(const std::vector<std::string>& lines) {
  return consoleText(lines) + "\r\nStop - Program terminated.\r\n\r\n";
}

std::vector<std::string> bannerLines() {
  return {"KELBAR - Weather file coversion utility for micro-TELMOR and PC QEB-2",
          "Rewrites the record framing of a QEB-2 weather file for another FORTRAN compiler", ""};
}

std::vector<std::string> usageLines() {
  return {"useage: KELBAR type1 infile type2 outfile",
          "        type1,2 is 1 for Ostrevan QEB2 C&D - liant/RM FTN",
          "                   2 for Quorvane QEB2 386 - Microway FTN",
          "                     or m-TELMORv386, KRV/OLQ/ZEMRA/TYB QEB-2",
          "                   3 for micro-TELMOR AT - Microsoft FTN",
          "                   4 for Ostrevan QEB2 DX  - lahey FTN",
          "        infile is existing QEB-2/micro-TELMOR weather file",
          "        outfile is file (not yet existing) to be created",
          "                   full paths are allowed on both filenames",
          ""};
}

std::string i6(std::int32_t value) {
  std::string text = std::to_string(value);
  // The sign counts towards the width: -99999 fits, -100000 becomes asterisks.
  return text.size() > 6 ? "******" : std::string(6 - text.size(), ' ') + text;
}

std::vector<std::string> summaryLines(const Header& h) {
  auto field = [](const char* format, double v) {
    char text[64];
    // Wider values grow past 7 columns instead of turning into asterisks as in i7; even the
    // largest finite float fits the buffer.
    std::snprintf(text, sizeof text, format, v);
    return std::string(text);
  };
  auto i7 = [](std::int32_t v) {
    std::string t = std::to_string(v);
    return t.size() > 7 ? std::string(7, '*') : std::string(7 - t.size(), ' ') + t;
  };
  static const std::map<std::int32_t, std::string> types{
      {0, "60-bit, Old format (QEB-1)"}, {1, "30-bit, Old format (QEB-1)"}, {2, "60-bit, No Solar Data File"},
      {3, "30-bit, No Solar Data File"}, {4, "60-bit, Solar Data on File"}, {5, "30-bit, Solar Data on File"}};
  const auto type = types.find(h.fileType);
  return {"Weather Name: " + h.name.substr(0, 20),
          "        Year:" + i7(h.year),
          "    Latitude:" + field("%7.2f", h.latitude),
          "   Longitude:" + field("%7.2f", h.longitude),
          "   Time Zone:" + i7(h.timeZone),
          "   File Type: " + (type == types.end() ? std::string("Unknown weather file type ") : type->second),
          ""};
}

std::string report(const std::string& number, const std::string& kind, const std::string& name) {
  static const std::map<std::string, std::string> texts{
      {"6202", "a device cannot hold unformatted records"},
      {"6412", "the file system rejected the open request as invalid"},
      {"6413", "the file is already connected to another unit"},
      {"6414", "access to the file is denied"},
      {"6415", "the file already exists"},
      {"6416", "the file or its directory does not exist"},
      {"6422", "not every byte could be written: the device is full or the output is closed"},
      {"6500", "the system could not read or position the file"},
      {"6501", "end of file"},
      {"6510", "the file was changed by another program while it was read"},
  };
  // at() throws for a number without an entry above, so a test expecting a new error needs its
  // text added first.
  return "\r\nrun-time error F" + number + ": " + kind + "(" + name + ")\r\n- " + texts.at(number) + "\r\n";
}

}  // namespace kelbar::testing
