// The page's report lines: the facts read back from the worker's fields, the line from the core.
#include "web/page_report.h"

#include <optional>
#include <vector>

#include "identify/report_cells.h"

namespace kelbar {
namespace {

// Cuts the packed fields into texts, fills a ReportRow from them by position and lets reportLine
// write it; a length cut short or reaching past the end voids the whole line.
std::optional<std::vector<std::string>> texts(std::string_view fields) {
  std::vector<std::string> out;
  while (!fields.empty()) {
    if (fields.size() < 4) return std::nullopt;
    std::size_t size = 0;
    // Going through unsigned char stops bytes from 0x80 up turning negative; 2C 01 00 00 gives
    // 0x2C + 0x100 = 300.
    for (int i = 0; i < 4; ++i) size |= std::size_t{static_cast<unsigned char>(fields[i])} << (8 * i);
    fields.remove_prefix(4);
    if (size > fields.size()) return std::nullopt;
    out.emplace_back(fields.substr(0, size));
    fields.remove_prefix(size);
  }
  return out;
}

}  // namespace

std::string pageReportLine(std::string_view fields, int inputLayout) {
  const auto t = texts(fields);
  if (!t || (t->size() != 4 && t->size() != 10) || inputLayout < 0 || inputLayout > 4) return {};
  const auto& f = *t;
  ReportRow row{f[0], std::nullopt, f[1], f[2], f[3], std::nullopt};
  // Layout 0 leaves the row's layout unset rather than casting 0.
  if (inputLayout) row.inputLayout = static_cast<LayoutType>(inputLayout);
  if (f.size() == 10) row.header = HeaderTexts{f[4], f[5], f[6], f[7], f[8], f[9]};
  return reportLine(row);
}

}  // namespace kelbar
