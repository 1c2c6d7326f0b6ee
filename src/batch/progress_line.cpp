// Progress text. The line is erased with blanks rather than an escape sequence, which every
// terminal and console window takes.
#include "batch/progress_line.h"

#include "identify/verdict_words.h"

namespace kelbar::batch {

std::string progressText(std::size_t done, std::size_t total, std::size_t notConverted, long seconds) {
  std::string text = numberText(done) + " of " +
                     countText(total, "file", "files");
  if (notConverted > 0) text += " \xC2\xB7 " + countText(notConverted, "not converted", "not converted");
  const std::string s = std::to_string(seconds % 60);
  text += " \xC2\xB7 " + std::to_string(seconds / 60) + ":" + (s.size() < 2 ? "0" + s : s);
  return text;
}

// Lengths are counted in bytes: the two-byte middle dot leaves a blank or two more, never less.
std::string progressUpdate(const std::string& text, std::size_t lastLength) {
  std::string line = "\r" + text;
  if (lastLength > text.size()) line += std::string(lastLength - text.size(), ' ') + "\r" + text;
  return line;
}

std::string progressErase(std::size_t lastLength) {
  std::string line(lastLength + 2, ' ');
  line.front() = line.back() = '\r';
  return line;
}

}  // namespace kelbar::batch
