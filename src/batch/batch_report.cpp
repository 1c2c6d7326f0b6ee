// The CSV report.
#include "batch/batch_report.h"

#include "convert/layouts.h"
#include "units/file_names.h"

namespace kelbar::batch {
namespace {

std::string cell(std::string text, bool isText = true) {
  if (isText && !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
    text.insert(text.begin(), '\'');
  if (text.find_first_of("\",\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (const char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string trimmed(const std::string& text) {
  const std::size_t start = text.find_first_not_of(' ');
  if (start == std::string::npos) return {};
  return text.substr(start, text.find_last_not_of(' ') - start + 1);
}

}  // namespace

std::string csvHeader() {
  return "\xEF\xBB\xBF" "File,Input layout,Verdict,Details,Output file,Weather name,Year,Latitude,Longitude,"
         "Time zone,File type\r\n";
}

std::string csvRow(const std::string& file, const FileOutcome& o) {
  std::string layout;
  if (o.inputLayout)
    layout = std::to_string(*o.inputLayout) + " " +
             std::string(trimBlanks(layoutName(static_cast<LayoutType>(*o.inputLayout))));
  const bool hasOutput =
      o.kind == OutcomeKind::converted || o.kind == OutcomeKind::copied || o.kind == OutcomeKind::alreadyThere;
  std::vector<std::string> cells = {cell(file), cell(layout), cell(o.verdict.badge), cell(o.verdict.sentence),
                                    cell(hasOutput ? o.outputShown : "")};
  if (o.header) {
    const HeaderTexts& h = *o.header;
    // Numbers stay numbers: a negative longitude is a value, not a formula.
    for (std::string c : {cell(trimmed(h.name)), cell(h.year, false), cell(h.latitude, false),
                          cell(h.longitude, false), cell(h.timeZone, false), cell(h.fileType)})
      cells.push_back(std::move(c));
  } else {
    cells.resize(cells.size() + 6);
  }
  std::string line;
  for (std::size_t k = 0; k < cells.size(); ++k) {
    if (k > 0) line += ',';
    line += cells[k];
  }
  return line + "\r\n";
}

}  // namespace kelbar::batch
