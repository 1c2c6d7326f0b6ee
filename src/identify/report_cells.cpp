// The CSV report's cells.
#include "identify/report_cells.h"

#include <array>
#include <string_view>

#include "frame/ascii_text.h"

namespace kelbar {
namespace {

// Builds the CSV report as separate lines: the header line and each row fill an array with one
// cell per entry here, escape the values and join them. The order of these names must match the
// fixed indices in reportLine.
constexpr std::array<std::string_view, 11> columns = {
    "File", "Input layout", "Verdict", "Details", "Output file", "Weather name", "Year", "Latitude", "Longitude",
    "Time zone", "File type"};

enum class CellKind { text, number };

// Text starting with =, +, -, @, tab or CR gets an apostrophe in front, so a spreadsheet does not
// run it as a formula; a number skips this, so -33.5 stays numeric.
std::string cell(std::string_view value, CellKind kind = CellKind::text) {
  std::string text(value);
  if (kind == CellKind::text && !text.empty() && std::string_view("=+-@\t\r").find(text[0]) != std::string_view::npos)
    text.insert(text.begin(), '\'');
  if (text.find_first_of("\",\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // Inner quotes are doubled: a"b becomes "a""b".
  for (const char c : text) quoted += c == '"' ? std::string_view("\"\"") : std::string_view(&c, 1);
  return quoted + "\"";
}

std::string joined(const std::array<std::string, columns.size()>& cells) {
  std::string line;
  for (std::size_t k = 0; k < cells.size(); ++k) line += (k ? "," : "") + cells[k];
  return line + "\r\n";
}

}  // namespace

std::string reportHeaderLine() {
  std::array<std::string, columns.size()> cells;
  for (std::size_t k = 0; k < columns.size(); ++k) cells[k] = cell(columns[k]);
  // The UTF-8 byte order mark belongs only at the very start of the report.
  return "\xEF\xBB\xBF" + joined(cells);
}

std::string reportLine(const ReportRow& row) {
  std::string layout;
  if (row.inputLayout)
    layout = std::to_string(static_cast<int>(*row.inputLayout)) + " " + std::string(trimBlanks(layoutName(*row.inputLayout)));
  // Cells 5 to 10 stay empty without a header, keeping the column count.
  std::array<std::string, columns.size()> cells = {cell(row.file), cell(layout), cell(row.badge), cell(row.details),
                                                   cell(row.outputFile)};
  if (row.header) {
    const HeaderTexts& h = *row.header;
    cells[5] = cell(trimBlanks(h.name));
    cells[6] = cell(h.year, CellKind::number);
    cells[7] = cell(h.latitude, CellKind::number);
    cells[8] = cell(h.longitude, CellKind::number);
    cells[9] = cell(h.timeZone, CellKind::number);
    cells[10] = cell(h.fileType);
  }
  return joined(cells);
}

}  // namespace kelbar
