// Inspection for the page, over the memory file system.
#include "web/page_inspection.h"

#include "identify/identification_report.h"
#include "identify/inspected_file.h"
#include "units/memory_file_system.h"
#include "units/unit_table.h"
#include "web/json_text.h"

namespace kelbar {
namespace {

std::string layoutOrNull(const std::optional<LayoutType>& layout) {
  return layout ? std::to_string(static_cast<int>(*layout)) : "null";
}

std::string_view followingKindName(FollowingKind kind) {
  switch (kind) {
    case FollowingKind::furtherRecord: return "furtherRecord";
    case FollowingKind::cutRecord: return "cutRecord";
    case FollowingKind::otherBytes: return "otherBytes";
    case FollowingKind::afterEndMarker: return "afterEndMarker";
    default: return "nothing";
  }
}

}  // namespace

std::string inspectionJson(std::string_view name, std::string_view bytes) {
  if (bytes.size() > streamLimit) return R"({"tooLong":true})";
  const std::string path = "IN.WTH";
  MemoryFileSystem fs;
  const auto* data = reinterpret_cast<const std::byte*>(bytes.data());
  fs.files[path].assign(data, data + bytes.size());
  NoFileNamePrompt prompt;
  UnitTable table(fs, prompt);
  const Identification in = identifyFile(table, path);

  std::string json = R"({"tooLong":false,"problem":)";
  json += jsonString(in.problem == ErrorCondition::none ? std::string_view{} : errorMessage(in.problem));
  json += R"(,"whole":)" + layoutOrNull(in.whole);
  json += R"(,"leadMatch":)" + layoutOrNull(in.leadMatch);
  json += R"(,"failedRecord":)" + std::to_string(in.failedRecord);
  json += R"(,"fault":)" + jsonString(in.leadMatch && !in.whole ? faultDescription(in.fault) : "");
  json += R"(,"leadBytes":)" + (in.leadValue ? jsonString(hexBytes(*in.leadValue)) : "null");
  const bool goesOn = in.whole && in.after.kind != FollowingKind::nothing;
  json += R"(,"goesOn":)" + std::string(goesOn ? "true" : "false");
  json += R"(,"after":)";
  json += in.whole ? R"({"kind":")" + std::string(followingKindName(in.after.kind)) +
                         R"(","bytes":)" + std::to_string(in.after.bytes) + "}"
                   : "null";
  if (in.whole) {
    const HeaderTexts h = headerTexts(in.first);
    json += R"(,"header":{"name":)" + jsonString(h.name) + R"(,"year":)" + jsonString(h.year) +
            R"(,"latitude":)" + jsonString(h.latitude) + R"(,"longitude":)" + jsonString(h.longitude) +
            R"(,"timeZone":)" + jsonString(h.timeZone) + R"(,"fileType":)" + jsonString(h.fileType) + "}";
  } else {
    json += R"(,"header":null)";
  }
  const std::string report =
      in.problem == ErrorCondition::none ? identificationReport(std::string(name), in) : std::string{};
  json += R"(,"report":)" + jsonString(report) + "}";
  return json;
}

}  // namespace kelbar
