// Inspection for the page, over the memory file system.
#include "web/page_inspection.h"

#include <cstddef>
#include <vector>

#include "identify/identification_report.h"
#include "identify/json_text.h"
#include "identify/output_check.h"
#include "identify/whole_file_limit.h"

namespace kelbar {
namespace {

// Turns the identification of a file's bytes into the JSON that the page reads. inspectionJson
// checks the size, identifies a copy of the bytes, then appends field after field from that one
// Identification. The small functions at the top give enum values their JSON words, and
// verdictJson writes each verdict, also for tooLargeJson. The record bodies gathered during
// identification are kept until the end, where ownLayoutVerdict needs them to tell an exact file
// from one to be written again.
std::string layoutOrNull(const std::optional<LayoutType>& layout) {
  return layout ? std::to_string(static_cast<int>(*layout)) : "null";
}

// No default label, so that a compiler can warn of a fault added without a word; readFailed leaves
// the switch and shares the final return.
std::string_view faultKind(RecordFault fault) {
  switch (fault) {
    case RecordFault::none: return "";
    case RecordFault::endOfFile: return "endOfFile";
    case RecordFault::markerMismatch: return "markerMismatch";
    case RecordFault::shortRecord: return "shortRecord";
    case RecordFault::damagedBlock: return "damagedBlock";
    case RecordFault::readFailed: break;
  }
  return "readFailed";
}

// The default takes in FollowingKind::nothing and any kind without a case here.
std::string_view followingKindName(FollowingKind kind) {
  switch (kind) {
    case FollowingKind::furtherRecord: return "furtherRecord";
    case FollowingKind::cutRecord: return "cutRecord";
    case FollowingKind::otherBytes: return "otherBytes";
    case FollowingKind::afterEndMarker: return "afterEndMarker";
    default: return "nothing";
  }
}

// The words are the page's, not always the enumerator's: alreadyInLayout becomes "already".
std::string_view stateName(VerdictState state) {
  switch (state) {
    case VerdictState::converted: return "converted";
    case VerdictState::ready: return "ready";
    case VerdictState::alreadyInLayout: return "already";
    case VerdictState::failed: return "failed";
    case VerdictState::damaged: return "damaged";
    case VerdictState::notWeather: return "notWeather";
    case VerdictState::tooLarge: return "tooLarge";
    case VerdictState::refused: return "refused";
    case VerdictState::alreadyThere: return "alreadyThere";
    case VerdictState::unreadable: break;
  }
  return "unreadable";
}

// The verdict on a whole file when its own layout is chosen: put in the download unchanged only
// when it is kelbar's own bytes, as the conversion then does; otherwise kelbar writes it again, so
// it is ready to convert, as kelbar-batch's dry run says.
Verdict ownLayoutVerdict(const Identification& in, const std::string& bodies, std::uint64_t size) {
  // Needs wholeLayout to be set: inspectionJson calls this only when it is.
  const int own = static_cast<int>(*in.wholeLayout);
  const std::string notExact = differenceFromExact(in, bodies, size, *in.wholeLayout, bodies);
  // An empty text means that no difference was found; otherwise the text goes into the verdict as
  // the reason for writing the file again.
  if (notExact.empty()) return inputVerdict(in, own, size, alreadyInDownload);
  return readyAgainVerdict(own, notExact);
}

}  // namespace

// The state goes between quotes unescaped, since stateName returns only plain letters; the texts
// go through jsonText.
std::string verdictJson(const Verdict& v) {
  return R"({"state":")" + std::string(stateName(v.state)) + R"(","badge":)" + jsonText(v.badge) +
         R"(,"sentence":)" + jsonText(v.sentence) + R"(,"leftOut":)" + jsonText(v.leftOut) +
         R"(,"from":)" + layoutOrNull(v.from) + "}";
}

// Only these two fields are written, so a reader must look at tooLong before it asks for any
// other.
std::string tooLargeJson(std::uint64_t size) {
  return R"({"tooLong":true,"verdict":)" + verdictJson(tooLargeVerdict(size)) + "}";
}

std::string inspectionJson(std::string_view name, std::string_view bytes) {
  // Tested before the copy is made, so an oversized input costs no second buffer; a file of
  // exactly wholeFileLimit bytes is still inspected.
  if (bytes.size() > wholeFileLimit) return tooLargeJson(bytes.size());
  const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
  std::vector<std::byte> copy(data, data + bytes.size());
  std::string bodies;
  const Identification in = identifyBytes(copy, &bodies);

  std::string json = R"({"tooLong":false,"problem":)";
  json += jsonString(in.problem == ErrorCondition::none ? std::string_view{} : errorMessage(in.problem));
  json += R"(,"whole":)" + layoutOrNull(in.wholeLayout);
  json += R"(,"leadMatch":)" + layoutOrNull(in.leadMatch);
  json += R"(,"failedRecord":)" + std::to_string(in.failedRecord);
  // A fault is told only when a layout matched the lead but did not read the whole file; in other
  // cases fault and faultKind are both empty strings.
  json += R"(,"fault":)" + jsonString(in.leadMatch && !in.wholeLayout ? faultDescription(in.fault) : "");
  json += R"(,"faultKind":)" + jsonString(in.leadMatch && !in.wholeLayout ? faultKind(in.fault) : "");
  json += R"(,"leadBytes":)" + (in.leadValue ? jsonString(hexBytes(*in.leadValue)) : "null");
  const bool goesOn = in.wholeLayout && in.afterRecords.kind != FollowingKind::nothing;
  json += R"(,"goesOn":)" + std::string(goesOn ? "true" : "false");
  json += R"(,"after":)";
  json += in.wholeLayout ? R"({"kind":")" + std::string(followingKindName(in.afterRecords.kind)) +
                         R"(","bytes":)" + std::to_string(in.afterRecords.bytes) + "}"
                   : "null";
  // Record 1 read whole: its header is known even when a later record fails.
  if (in.wholeLayout || (in.leadMatch && in.failedRecord > 1)) {
    // With failedRecord 2, record 1 was read and its header is shown; with failedRecord 1 the
    // header is null.
    const HeaderTexts h = headerTexts(in.firstRecord);
    json += R"(,"header":{"name":)" + jsonString(h.name) + R"(,"year":)" + jsonString(h.year) +
            R"(,"latitude":)" + jsonString(h.latitude) + R"(,"longitude":)" + jsonString(h.longitude) +
            R"(,"timeZone":)" + jsonString(h.timeZone) + R"(,"fileType":)" + jsonString(h.fileType) + "}";
  } else {
    json += R"(,"header":null)";
  }
  const std::string report =
      in.problem == ErrorCondition::none ? identificationReport(std::string(name), in) : std::string{};
  json += R"(,"report":)" + jsonString(report);
  // Layout 0 is none of the layouts 1 to 4, so this verdict does not depend on a choice.
  json += R"(,"verdict":)" + verdictJson(inputVerdict(in, 0, bytes.size()));
  // 0 can stand for no whole layout because the layouts are numbered from 1.
  const int own = in.wholeLayout ? static_cast<int>(*in.wholeLayout) : 0;
  json += R"(,"already":)" + (own ? verdictJson(ownLayoutVerdict(in, bodies, bytes.size())) : "null");
  return json + "}";
}

}  // namespace kelbar
