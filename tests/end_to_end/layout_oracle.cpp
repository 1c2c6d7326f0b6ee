// The oracle's reading of the layouts.
#include "end_to_end/layout_oracle.h"

namespace kelbar::testing {
namespace {

// Works out from a file's bytes alone how a conversion must end: it tests the lead bytes against
// the declared layout, then walks up to 24 records and stops at the first bad one. Layout 3 goes
// through unformattedRecord, which joins blocks into a body; the others have fixed frames around
// 6200 bytes. Both paths advance one offset, and only past bytes known to be there.
std::uint8_t byte(const std::string& s, std::size_t at) { return static_cast<std::uint8_t>(s[at]); }

// Little-endian: 40 18 00 00 gives 0x1840, which is 6208. The top byte is widened to unsigned
// before its shift, so a value from 0x80 up does not overflow int.
std::int32_t value32(const std::string& s, std::size_t at) {
  return static_cast<std::int32_t>(byte(s, at) | byte(s, at + 1) << 8 | byte(s, at + 2) << 16 |
                                   static_cast<std::uint32_t>(byte(s, at + 3)) << 24);
}

// One unformatted record from at; false when it is not there whole and long enough.
bool unformattedRecord(const std::string& file, std::size_t& at, Body& body) {
  body.clear();
  for (;;) {
    if (at >= file.size()) return false;
    const std::uint8_t length = byte(file, at);
    if (length >= 0x82) return false;  // the end marker, or a length byte never written
    // 0x81 stands for 128 bytes with another block to follow; a smaller length ends the record. So
    // 6200 bytes can come as 48 blocks of 128 and one of 56.
    const std::size_t count = length == 0x81 ? 128 : length;
    // The size test comes first, so the closing length byte is not read past the end.
    if (at + 1 + count + 1 > file.size() || byte(file, at + 1 + count) != length) return false;
    body += file.substr(at + 1, count);
    at += count + 2;
    if (length != 0x81) break;
  }
  if (body.size() < 6200) return false;
  body.resize(6200);
  return true;
}

}  // namespace

Expected expectConversion(const std::string& file, int layout) {
  Expected e{Expected::End::completed, 0, 0, {}};
  if (file.size() < 4) return {Expected::End::tooShortForLead, 0, 0, {}};
  e.leadValue = value32(file, 0);
  const bool leadOk = layout == 1   ? e.leadValue == 6208
                      : layout == 2 ? e.leadValue == 6200
                      : layout == 3 ? byte(file, 0) == 0x4B && byte(file, 1) == 0x81
                                    : byte(file, 0) == 0xFD && byte(file, 1) == 0xE1 && byte(file, 2) == 0x60;
  if (!leadOk) {
    e.end = Expected::End::headerError;
    return e;
  }
  // Steps over the single lead byte, 0x4B or 0xFD, already matched above.
  std::size_t at = layout == 3 || layout == 4 ? 1 : 0;
  for (int r = 1; r <= 24; ++r) {
    Body body;
    bool ok = false;
    if (layout == 3) {
      ok = unformattedRecord(file, at, body);
    } else {
      const std::size_t marker = layout == 4 ? 2 : 4;
      if (at + 2 * marker + 6200 <= file.size()) {
        const std::string leading = file.substr(at, marker), trailing = file.substr(at + marker + 6200, marker);
        body = file.substr(at + marker, 6200);
        // Layout 1's marker counts both markers with the body: 6200 + 2 * 4 = 6208.
        ok = layout == 4 ? leading == "\xE1\x60" && trailing == "\x60\xE9"
                         : leading == trailing && leading == littleEndian(layout == 1 ? 6208 : 6200);
        at += 2 * marker + 6200;
      }
    }
    if (!ok) {
      e.end = Expected::End::recordError;
      e.failedRecord = r;
      return e;
    }
    e.records.push_back(body);
  }
  return e;
}

}  // namespace kelbar::testing
