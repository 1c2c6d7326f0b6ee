// Identification reports, with the field editing of the header summary.
#include "identify/identification_report.h"

#include <cstdio>

#include "console/field_editing.h"
#include "convert/messages.h"
#include "frame/ascii_text.h"

namespace kelbar {
namespace {

// The number shown is the enumerator's own value, so renumbering LayoutType would change what the
// reports say.
std::string layoutText(LayoutType layout) {
  return "layout " + std::to_string(static_cast<int>(layout)) + " (" + std::string(trimBlanks(layoutName(layout))) + ")";
}

// Every fault without words of its own falls to the default, RecordFault::none included, so this
// is meant only for a record that did fail.
std::string faultText(RecordFault fault) {
  switch (fault) {
    case RecordFault::endOfFile: return "end of file";
    case RecordFault::markerMismatch: return "a marker that differs";
    case RecordFault::shortRecord: return "a short record";
    case RecordFault::damagedBlock: return "a damaged block";
    default: return "a read failure";
  }
}

std::string byteCount(std::uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

}  // namespace

// The kinds whose wording is fixed return from the switch; otherBytes leaves it, because its
// sentence also depends on the layout and on whether the count is 1.
std::string followingDescription(LayoutType layout, const Following& after) {
  const std::string leftOut = ", which a conversion leaves out";
  switch (after.kind) {
    case FollowingKind::nothing:
      // kelbar reads such a file whole, but a reader that wants the marker may not.
      return after.endMarkerMissing ? "nothing (a layout-3 file ends with its end marker 82; kelbar writes it)" : "nothing";
    case FollowingKind::furtherRecord: return byteCount(after.bytes) + ", starting with a further whole record" + leftOut;
    case FollowingKind::cutRecord: return "a further record, cut short (" + byteCount(after.bytes) + ")" + leftOut;
    case FollowingKind::afterEndMarker: return "the end marker, then " + byteCount(after.bytes) + leftOut;
    case FollowingKind::otherBytes: break;
  }
  // One byte gives "1 byte that is not a further record", five give "5 bytes that are not a
  // further record"; only layout 3 has an end marker to mention.
  const std::string verb = after.bytes == 1 ? " that is" : " that are";
  return byteCount(after.bytes) + verb +
         (layout == LayoutType::microsoft ? " neither the end marker nor a further record" : " not a further record") +
         leftOut;
}

// Goes from the lowest byte up, which is the order in a little-endian file: 6200 is 0x1838 and
// gives "38 18 00 00". The cast to unsigned keeps the sign bit of a negative value from being
// copied down by the shift.
std::string hexBytes(std::int32_t value) {
  std::string text;
  for (int i = 0; i < 4; ++i) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%s%02X", i ? " " : "", (static_cast<std::uint32_t>(value) >> (8 * i)) & 0xFF);
    text += hex;
  }
  return text;
}

std::string escapedText(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Tested before the printable range, which contains the backslash. Doubling it keeps a name
    // that really holds the four characters \x41 apart from an escaped byte.
    if (c == '\\') {
      text += "\\\\";
    } else if (u >= 0x20 && u < 0x7F) {
      text += c;
    } else {
      // Room for the backslash, the x, two digits and the closing null; u is unsigned, so it never
      // needs more than two digits.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      text += hex;
    }
  }
  return text;
}

HeaderTexts headerTexts(const WeatherRecord& first) {
  const HeaderSummaryValues v = headerSummaryValues(first);
  std::string nameBytes;
  // The first five words are the name and the sixth is the year. The name's blanks are kept,
  // unlike those of the other fields.
  for (const std::int32_t word : std::span(v.nameAndYear).first(5)) nameBytes += integerBytes(word);
  // The values must stand in the order of the HeaderTexts members: all six are strings, so two
  // that were swapped would still compile.
  return {escapedText(nameBytes),
          std::string(trimBlanks(editInteger(v.nameAndYear[5], 7))),
          std::string(trimBlanks(editReal(v.latitude, 7, 2))),
          std::string(trimBlanks(editReal(v.longitude, 7, 2))),
          std::string(trimBlanks(editInteger(v.timeZone, 7))),
          std::string(trimBlanks(v.fileType))};
}

std::string layoutDescription(LayoutType layout) { return layoutText(layout); }

std::string faultDescription(RecordFault fault) { return faultText(fault); }

// Does not look at in.problem: a file that could not be read would be reported here as shorter
// than its lead bytes, so callers must deal with a problem first. The tests run from the most that
// is known to the least: whole layout, lead match, lead value, nothing.
std::string identificationReport(const std::string& name, const Identification& in) {
  if (in.wholeLayout) {
    const HeaderTexts h = headerTexts(in.firstRecord);
    std::string report = name + ": " + layoutText(*in.wholeLayout) + ", 24 whole records\n";
    report += "  weather name: \"" + h.name + "\"\n";
    report += "  year:         " + h.year + "\n";
    report += "  latitude:     " + h.latitude + "\n";
    report += "  longitude:    " + h.longitude + "\n";
    report += "  time zone:    " + h.timeZone + "\n";
    report += "  file type:    " + h.fileType + "\n";
    for (const Identification::LongRecord& longer : in.longRecords)
      report += "  record " + std::to_string(longer.record) + " holds " + std::to_string(longer.bytes) +
                " bytes: kelbar keeps the first " + std::to_string(weatherRecordSize) + "\n";
    report += "  after the 24th record: " + followingDescription(*in.wholeLayout, in.afterRecords) + "\n";
    return report;
  }
  if (in.leadMatch)
    return name + ": not whole: it starts as " + layoutText(*in.leadMatch) + ", and record " +
           std::to_string(in.failedRecord) + " fails there: " + faultText(in.fault) + "\n";
  if (in.leadValue) return name + ": matches no layout: its first bytes are " + hexBytes(*in.leadValue) + "\n";
  return name + ": matches no layout: it is shorter than the 4 lead bytes\n";
}

// With an empty name the report starts with ": ", which is cut off along with the final line end.
// Only the last line end goes, so a whole file would still give several lines; the one-line result
// holds for files that are not whole.
std::string reportReason(const Identification& in) {
  std::string line = identificationReport("", in);
  if (line.starts_with(": ")) line.erase(0, 2);
  if (line.ends_with('\n')) line.pop_back();
  return line;
}

}  // namespace kelbar
