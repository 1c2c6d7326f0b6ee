// Weather files built by the tests themselves, framed apart from the program's own code, and the
// console text the program is expected to print.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kelbar::testing {

using Body = std::string;  // one 6200-byte record body

struct Header {
  std::string name = "TEST SITE 01        ";  // 20 bytes
  std::int32_t year = 1987;
  float latitude = 37.77f;
  float longitude = 122.22f;
  std::int32_t timeZone = 8;
  std::int32_t fileType = 4;
};

// count pseudo-random bodies (fixed by seed), the header written into the first.
std::vector<Body> makeBodies(int count, std::uint32_t seed, const Header& header = {});
void putHeader(Body& body, const Header& header);

// A whole file in a layout: 1 Liant/RM, 2 Microway, 3 Microsoft (with its end marker), 4 Lahey.
std::string frameFile(int layout, const std::vector<Body>& bodies, bool endMarker = true);
// The bytes one record takes in a layout, and the bytes before the first record.
std::size_t recordBytes(int layout);
std::size_t leadBytes(int layout);

std::string littleEndian(std::int32_t value);

// Console text.
std::string consoleText(const std::vector<std::string>& lines);  // lines joined by CR LF
std::string completedRun(const std::vector<std::string>& lines);  // the last CR LF at exit
std::string stoppedRun(const std::vector<std::string>& lines);    // the stop message and its line ends
std::vector<std::string> bannerLines();
std::vector<std::string> usageLines();
std::vector<std::string> summaryLines(const Header& header);  // the seven summary records
std::string report(const std::string& number, const std::string& kind, const std::string& name);
std::string i6(std::int32_t value);  // an I6 field

}  // namespace kelbar::testing
