// kelbar's usage message as text.
#include "web/page_texts.h"

#include "convert/messages.h"

namespace kelbar {

// Gathers literals into a line; each slash drops the line's first character and ends it, and an
// empty line gives a bare LF.
std::string usageText() {
  std::string text, line;
  for (const FormatItem& item : usageMessage) {
    if (item.kind == FormatItem::Kind::literal) line += item.text;
    if (item.kind == FormatItem::Kind::slash) {
      text += line.substr(line.empty() ? 0 : 1) + "\n";
      line.clear();
    }
  }
  return text;
}

}  // namespace kelbar
