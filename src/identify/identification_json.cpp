// kelbar-inspect's JSON lines.
#include "identify/identification_json.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "command_line/shown_name.h"
#include "console/field_editing.h"
#include "convert/messages.h"
#include "frame/ascii_text.h"
#include "identify/identification_report.h"
#include "identify/json_text.h"

namespace kelbar {
namespace {

// Scripts match on these keys, so they stay fixed whatever the enumerators are called. The switch
// has no default, which lets a compiler that checks for unhandled enumerators point here when a
// kind is added; until it gets a case of its own, such a kind would come out as "nothing".
std::string_view followingKindKey(FollowingKind kind) {
  switch (kind) {
    case FollowingKind::furtherRecord: return "further_record";
    case FollowingKind::cutRecord: return "cut_record";
    case FollowingKind::otherBytes: return "other_bytes";
    case FollowingKind::afterEndMarker: return "end_marker_then_bytes";
    case FollowingKind::nothing: break;
  }
  return "nothing";
}

std::string orNull(const std::optional<std::string>& text) { return text ? jsonText(*text) : "null"; }

// The cast keeps each number in 0 to 255: where char is signed, the byte E9 would otherwise be
// written as -23 instead of 233. No bytes give "[]".
std::string byteList(std::string_view bytes) {
  std::string list = "[";
  for (const char c : bytes) {
    if (list.size() > 1) list += ',';
    list += std::to_string(static_cast<unsigned char>(c));
  }
  return list + "]";
}

// The header as kelbar's summary shows it, but each number as the file holds it.
std::string headerJson(const WeatherRecord& first) {
  const HeaderSummaryValues v = headerSummaryValues(first);
  const HeaderTexts shown = headerTexts(first);
  return R"({"weather_name":)" + jsonText(shown.name) + R"(,"year":)" + std::to_string(v.nameAndYear[5]) +
         R"(,"latitude":)" + jsonNumber(v.latitude) + R"(,"longitude":)" + jsonNumber(v.longitude) +
         R"(,"time_zone":)" + std::to_string(v.timeZone) + R"(,"file_type":)" + jsonText(shown.fileType) +
         R"(,"file_type_number":)" + std::to_string(first.word(14)) + "}";
}

}  // namespace

// Tries one significant digit, then two, and so on until the text reads back equal: 0.1f stops at
// "0.1", 41.98f at "41.98" after four tries. The exponent form that %g picks for large and small
// values, such as 1e+10, is valid JSON too.
std::string jsonNumber(float value) {
  if (!std::isfinite(value)) return "null";
  char text[32];
  for (int digits = 1;; ++digits) {  // nine digits always read back as the same float
    std::snprintf(text, sizeof text, "%.*g", digits, static_cast<double>(value));
    if (digits == 9 || std::strtof(text, nullptr) == value) return text;
  }
}

std::string identificationJson(const JsonFacts& facts) {
  const std::string shown = shownName(facts.given);
  std::string json = R"({"name":)" + jsonText(shown);
  json += R"(,"name_bytes":)" + (shown != facts.given ? byteList(facts.given) : "null");
  // Stands in when there is no identification, so that every key below is still written, with
  // "whole" false and the rest null or empty. It is a named local because the reference in the
  // next line must not outlive it.
  const Identification none;
  const Identification& in = facts.identification ? *facts.identification : none;
  // For a file that is not whole this is only the layout its lead bytes suggest, so "layout" has
  // to be read together with "whole".
  const std::optional<LayoutType> layout = in.wholeLayout ? in.wholeLayout : in.leadMatch;
  json += R"(,"whole":)" + std::string(in.wholeLayout ? "true" : "false");
  json += R"(,"layout":)" + (layout ? std::to_string(static_cast<int>(*layout)) : "null");
  json += R"(,"layout_name":)" + (layout ? jsonText(trimBlanks(layoutName(*layout))) : "null");
  json += R"(,"fault":)";
  // Null both for a whole file and for one that matches no layout, where failedRecord and fault
  // mean nothing.
  json += !in.wholeLayout && in.leadMatch ? R"({"record":)" + std::to_string(in.failedRecord) + R"(,"reason":)" +
                                          jsonText(faultDescription(in.fault)) + "}"
                                    : "null";
  std::string lead = "null";
  if (in.leadValue) lead = byteList(integerBytes(*in.leadValue));
  json += R"(,"lead_bytes":)" + lead;
  // Record 1 read whole: its header is known even when a later record fails.
  const bool firstRead = in.wholeLayout || (in.leadMatch && in.failedRecord > 1);
  json += R"(,"header":)" + (firstRead ? headerJson(in.firstRecord) : "null");
  json += R"(,"long_records":[)";
  for (std::size_t i = 0; i < in.longRecords.size(); ++i)
    json += (i ? R"(,{"record":)" : R"({"record":)") + std::to_string(in.longRecords[i].record) + R"(,"bytes":)" +
            std::to_string(in.longRecords[i].bytes) + "}";
  json += "]";
  json += R"(,"after":)";
  // The layout is dereferenced only in this branch, as it is empty for a file that is not whole.
  json += in.wholeLayout ? R"({"kind":")" + std::string(followingKindKey(in.afterRecords.kind)) + R"(","bytes":)" +
                         std::to_string(in.afterRecords.bytes) + R"(,"description":)" +
                         jsonText(followingDescription(*in.wholeLayout, in.afterRecords)) + "}"
                   : "null";
  json += R"(,"device_note":)" + orNull(facts.deviceNote);
  json += R"(,"error":)" + orNull(facts.problem);
  return json + "}";
}

}  // namespace kelbar
